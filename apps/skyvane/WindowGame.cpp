#include "apps/skyvane/WindowGame.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/bot/AutoPilot.h"
#include "game/bot/RaceDirector.h"
#include "game/bot/RunDirector.h"
#include "game/core/GameController.h"
#include "game/run/FocusPause.h"
#include "platform/app/CorridorShowcase.h"
#include "platform/audio/AudioOutput.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/input/SdlInputBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"

namespace skyvane::window {

WindowGame::WindowGame() = default;

WindowGame::~WindowGame() { Close(); }

bool WindowGame::Open(const WindowOptions& options) {
  using namespace sky;
  Log::SetLevel(options.logLevel);
  fixedFrameTime_ = options.frameTime;
  shootWhen_ = options.shootWhen;
  shootAfter_ = options.shootAfter;
  shootPath_ = options.shootPath;
  requestedFps_ = options.app.targetFrameRate;
  // An uncapped loop (tests, benchmarks) stays uncapped in menus too.
  menuFps_ = options.app.targetFrameRate > 0 ? kMenuFrameRate : 0;
  if (!options.keys.empty()) {
    std::string error;
    if (!keys_.Parse(options.keys, error)) {
      Log::Error(fmt::format("--keys: {}", error));
      return false;
    }
  }
  if (!options.replayPath.empty()) {
    replay_ = std::make_unique<WindowReplay>();
    std::string error;
    if (!replay_->Load(options.replayPath, error) || !replay_->PrepareSavedData(error)) {
      Log::Error(fmt::format("Cannot replay {}: {}", options.replayPath, error));
      replay_.reset();
      return false;
    }
    fixedFrameTime_ = replay_->session().frameTime;
  }
  if (!app_.Init(options.app)) return false;
  engine_ = std::make_unique<Engine>(replay_ ? replay_->EngineOptionsFor() : EngineOptions{});
  open_ = true;
  ProjectSettings::Load();
  if (replay_) {
    // The engine gets what the headless runner gave the recorded session and nothing more: the recording is
    // the only input (no devices of this window, no focus changes) and there is no sound device, whose clock
    // is not the game's. A key pressed or a window left behind would make another session of it.
    replay_->Start(*engine_);
    engine_->GetOrAddSystem<RenderSystem>().SetBackend(&app_.renderer());
    return true;
  }
  AudioOutput::OpenDevice();
  input_ = std::make_unique<SdlInputBackend>(InputSystem::Main());
  InputUpdateSystem::EnsureFor(InputSystem::Main());
  app_.AddEventHook([this](const SDL_Event& e) { input_->HandleEvent(e); });
  // The game's policy on a lost focus (the run is held) lives with the run; the window only reports focus.
  engine_->GetOrAddSystem<FocusPause>();
  app_.onFocusChanged = [this](bool focus) { engine_->SetApplicationFocus(focus); };
  // A minimised window (or an app sent to the background) is paused as far as the engine's components go;
  // the loss of focus that comes with it holds the run.
  app_.AddEventHook([this](const SDL_Event& e) {
    const bool away = (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MINIMIZED) ||
                      e.type == SDL_APP_WILLENTERBACKGROUND;
    // Restored also follows an un-maximise; only a return from the background counts.
    const bool back = (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESTORED) ||
                      e.type == SDL_APP_DIDENTERFOREGROUND;
    if (away && !backgrounded_) {
      backgrounded_ = true;
      engine_->SetApplicationPause(true);
    } else if (back && backgrounded_) {
      backgrounded_ = false;
      engine_->SetApplicationPause(false);
    }
  });

  if (!options.raceServer.empty()) setenv("SKYVANE_ROOM_SERVER_URL", options.raceServer.c_str(), 1);
  if (options.autoplay && !options.raceRole.empty()) {
    auto& director = engine_->GetOrAddSystem<bot::RaceDirector>();
    bot::ParseRaceRole(options.raceRole, director.role);
    // A window stays open for the next race.
    director.races = 0;
    director.playerName = options.raceName;
    engine_->GetOrAddSystem<bot::AutoPilot>();
  } else if (options.autoplay) {
    engine_->GetOrAddSystem<bot::RunDirector>();
    engine_->GetOrAddSystem<bot::AutoPilot>();
  }

  RegisterCorridorShowcase();
  std::string sceneName = options.scene;
  if (sceneName.empty() && !SceneManager::BuildList().empty()) sceneName = SceneManager::BuildList()[0];
  if (sceneName.empty() || !SceneManager::CanLoad(sceneName)) {
    if (!sceneName.empty()) Log::Warning(fmt::format("Scene '{}' not found; showing the corridor", sceneName));
    sceneName = kCorridorShowcaseScene;
  }
  // The first scene loads, wakes and lays its screens out for the window in a step of no time that draws
  // nothing, so the first frame shown has every text and bar in place.
  Screen::SetSize(app_.drawableWidth(), app_.drawableHeight());
  input_->SetWindowSize(app_.drawableWidth(), app_.drawableHeight());
  SceneManager::LoadScene(sceneName);
  auto& render = engine_->GetOrAddSystem<RenderSystem>();
  engine_->Step(0.0);
  render.SetBackend(&app_.renderer());
  return true;
}

bool WindowGame::Frame() {
  using namespace sky;
  if (!open_) return false;
  if (!keys_.empty()) keys_.Advance(engine_->time().unscaledTime, SDL_GetWindowID(app_.window()));
  return app_.Frame([this](float delta) { dt_ = fixedFrameTime_ > 0.0 ? fixedFrameTime_ : delta; },
                    [this](GlRenderer&, int width, int height) {
                      // A replay keeps the screen it was recorded on: the interface, and where the recorded
                      // pointer lands on it, stay as they were.
                      if (!replay_) {
                        Screen::SetSize(width, height);
                        input_->SetWindowSize(width, height);
                        Screen::SetFullScreen(app_.fullscreen());
                      }
                      // The game can ask for another rate at any time; the loop follows, lower outside a run.
                      app_.SetTargetFrameRate(FrameRateCap());
                      engine_->Step(dt_);
                      WatchForShot();
                      if (replay_ && replay_->Done(*engine_)) FinishReplay();
                      if (engine_->quitRequested()) app_.services().Quit();
                    });
}

void WindowGame::FinishReplay() {
  std::printf("%s\n", replay_->Summary(*engine_).c_str());
  std::fflush(stdout);
  app_.services().Quit();
}

void WindowGame::WatchForShot() {
  if (shootWhen_.empty()) return;
  const double now = engine_->time().unscaledTime;
  bool shown = false;
  engine_->ForEachObject(false, [&](sky::GameObject* go) {
    if (!shown && go->name() == shootWhen_ && go->activeInHierarchy()) shown = true;
  });
  if (!shown) {
    shownSince_ = -1.0;
    return;
  }
  if (shownSince_ < 0.0) shownSince_ = now;
  if (now - shownSince_ < shootAfter_) return;
  app_.ShootNextFrame(shootPath_);
  shootWhen_.clear();
}

bool WindowGame::InRun() {
  GameController* hub = GameController::Current();
  return hub && hub->isGameStarted && !hub->isGameOver && sky::Time::timeScale() > 0.0f;
}

int WindowGame::FrameRateCap() const {
  int cap = sky::Time::targetFrameRate() > 0 ? sky::Time::targetFrameRate() : requestedFps_;
  // Menus, the pause menu and the game-over screen move little: they need fewer frames than flying does.
  if (!InRun() && menuFps_ > 0 && (cap <= 0 || cap > menuFps_)) cap = menuFps_;
  return cap;
}

int WindowGame::Run() {
  while (Frame()) {
  }
  return app_.exitCode();
}

void WindowGame::Close() {
  if (!open_) return;
  open_ = false;
  engine_->Quit();
  engine_->GetOrAddSystem<sky::RenderSystem>().SetBackend(nullptr);
  input_.reset();
  engine_.reset();
  // Saved data is written as it changes; closing syncs it and the sound device goes last.
  sky::PlayerPrefs::Close();
  sky::AudioOutput::Close();
  app_.Shutdown();
}

}  // namespace skyvane::window
