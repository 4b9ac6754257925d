// The window executable: opens the SDL window, runs the game on the engine with the GL renderer, sound and the
// real input devices, and loads the first scene of the build list (or the scene given with --scene); without
// game content it shows the corridor showcase.
//   skyvane [--scene NAME] [--width W --height H] [--fullscreen] [--fps N] [--screenshot FILE --frames N]
#include <fmt/format.h>

#include <string>
#include <vector>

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

int main(int argc, char** argv) {
  using namespace sky;
  // --scene is ours; the rest goes to the app's own options.
  std::string sceneName;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--scene" && i + 1 < argc) sceneName = argv[++i];
    else rest.push_back(argv[i]);
  }
  AppConfig config;
  std::string error;
  if (!AppConfig::ParseArgs(static_cast<int>(rest.size()), rest.data(), config, error)) {
    Log::Error(fmt::format("skyvane: {}", error));
    return 2;
  }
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
    app.onFocusChanged = [&](bool focus) { engine.SetApplicationFocus(focus); };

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
