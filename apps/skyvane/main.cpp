// The window executable: opens the SDL window, runs the game on the engine with the GL renderer, sound and the
// real input devices, and loads the first scene of the build list (or the scene given with --scene); without
// game content it shows the corridor showcase.
// With --autoplay the game's bot flies (as in the headless runner), for demonstrations and screenshots of a run
// under way.
//   skyvane [--scene NAME] [--autoplay] [--width W --height H] [--fullscreen] [--fps N] [--screenshot FILE --frames N]
#include <fmt/format.h>

#include <string>
#include <vector>

#include "game/GameModules.h"
#include "game/bot/AutoPilot.h"
#include "game/bot/RunDirector.h"
#include "game/core/GameController.h"
#include "game/run/GameplayController.h"
#include "platform/app/App.h"
#include "platform/app/CorridorShowcase.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Core.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/input/SdlInputBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Button.h"

namespace {

// A window that loses the focus in the middle of a single-player run pauses it the way the heads-up pause
// button does (click, pause, pause menu), so the player comes back to a held game and goes on from the
// menu. The game's own classes take no notice of focus; the window is where it changes. A scene without such
// a button is paused through its controller and resumed when the focus comes back, as no menu would be
// there to resume from.
class FocusPause {
 public:
  void OnFocusChanged(bool hasFocus) {
    if (hasFocus) {
      skyvane::GameplayController* controller = held_.Get();
      held_ = nullptr;
      if (controller && sky::Time::timeScale() == 0.0f) controller->ResumeGame();
      return;
    }
    skyvane::GameController* hub = skyvane::GameController::Current();
    if (hub && hub->isGameOver) return;
    skyvane::GameplayController* controller = hub ? hub->_gameplayController.Get() : nullptr;
    if (!controller) controller = sky::FindObjectOfType<skyvane::GameplayController>();
    if (!controller || !controller->isActiveAndEnabled() || sky::Time::timeScale() == 0.0f) return;
    if (sky::Button* pause = PauseButton()) {
      pause->onClick.Invoke();
      return;
    }
    controller->PauseGame();
    held_ = controller;
  }

 private:
  // The active button whose click pauses the run.
  static sky::Button* PauseButton() {
    for (sky::Button* b : sky::FindObjectsOfType<sky::Button>()) {
      for (const sky::PersistentCall& call : b->onClick.persistentCalls) {
        if (call.component == "GameplayController" && call.method == "PauseGame") return b;
      }
    }
    return nullptr;
  }

  sky::Ref<skyvane::GameplayController> held_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace sky;
  // --scene and --autoplay are ours; the rest goes to the app's own options.
  std::string sceneName;
  bool autoplay = false;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--scene" && i + 1 < argc) sceneName = argv[++i];
    else if (std::string(argv[i]) == "--autoplay") autoplay = true;
    else rest.push_back(argv[i]);
  }
  AppConfig config;
  std::string error;
  if (!AppConfig::ParseArgs(static_cast<int>(rest.size()), rest.data(), config, error)) {
    Log::Error(fmt::format("skyvane: {}", error));
    return 2;
  }
  skyvane::RegisterGameModules();
  App app;
  if (!app.Init(config)) return 1;

  int exitCode = 0;
  {
    Engine engine;
    ProjectSettings::Load();
    AudioOutput::OpenDevice();
    auto& render = engine.GetOrAddSystem<RenderSystem>();
    render.SetBackend(&app.renderer());
    SdlInputBackend input(InputSystem::Main());
    InputUpdateSystem::EnsureFor(InputSystem::Main());
    app.AddEventHook([&](const SDL_Event& e) { input.HandleEvent(e); });
    FocusPause focusPause;
    app.onFocusChanged = [&](bool focus) {
      engine.SetApplicationFocus(focus);
      focusPause.OnFocusChanged(focus);
    };
    // A minimised window (or an app sent to the background) is paused as far as the engine's components go;
    // the loss of focus that comes with it holds the run.
    bool backgrounded = false;
    app.AddEventHook([&](const SDL_Event& e) {
      const bool away = (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MINIMIZED) ||
                        e.type == SDL_APP_WILLENTERBACKGROUND;
      // Restored also follows an un-maximise; only a return from the background counts.
      const bool back = (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESTORED) ||
                        e.type == SDL_APP_DIDENTERFOREGROUND;
      if (away && !backgrounded) {
        backgrounded = true;
        engine.SetApplicationPause(true);
      } else if (back && backgrounded) {
        backgrounded = false;
        engine.SetApplicationPause(false);
      }
    });

    if (autoplay) {
      engine.GetOrAddSystem<skyvane::bot::RunDirector>();
      engine.GetOrAddSystem<skyvane::bot::AutoPilot>();
    }

    RegisterCorridorShowcase();
    if (sceneName.empty() && !SceneManager::BuildList().empty()) sceneName = SceneManager::BuildList()[0];
    if (sceneName.empty() || !SceneManager::CanLoad(sceneName)) {
      if (!sceneName.empty()) Log::Warning(fmt::format("Scene '{}' not found; showing the corridor", sceneName));
      sceneName = kCorridorShowcaseScene;
    }
    SceneManager::LoadScene(sceneName);

    float dt = 0;
    exitCode = app.Run([&](float delta) { dt = delta; },
                       [&](GlRenderer&, int width, int height) {
                         Screen::SetSize(width, height);
                         input.SetWindowSize(width, height);
                         Screen::SetFullScreen(app.fullscreen());
                         // The game can ask for another rate at any time; the loop follows.
                         if (Time::targetFrameRate() > 0) app.SetTargetFrameRate(Time::targetFrameRate());
                         engine.Step(dt);
                         if (engine.quitRequested()) app.services().Quit();
                       });
    engine.Quit();
    render.SetBackend(nullptr);
  }
  // Saved data is written as it changes; closing syncs it and the sound device goes last.
  PlayerPrefs::Close();
  AudioOutput::Close();
  app.Shutdown();
  return exitCode;
}
