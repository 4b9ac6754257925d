/*
 * Drives the session as a state machine, one step at the start of each frame: starting, playing,
 * game over, reloading, then playing again. Loading is recognised by the gameplay scene's handle,
 * so a restart counts as done only when a loaded scene with a different handle appears. Each phase
 * measures its patience from the time it was entered and moves to a more direct way when that runs
 * out. The button searches share one frame counter, which keeps them fifteen frames apart.
 */
#include "game/bot/RunDirector.h"

#include <fmt/format.h>

#include "game/core/GameController.h"
#include "game/run/GameOverUI.h"
#include "game/run/GameplayController.h"
#include "platform/ui/Button.h"

namespace skyvane::bot {

namespace {
constexpr int64_t kSearchEveryFrames = 15;
// The hub creates its services on its first frame; the direct path waits for that much.
constexpr double kFirstScenesSettle = 1.0;
// The restart button is clicked once it has grown (almost) to full size.
constexpr float kGrownScale = 0.99f;

// The hub's controller is preferred; the scene is searched only when there is no hub or it holds
// none.
GameplayController* Controller() {
  GameController* hub = GameController::Current();
  if (GameplayController* c = hub ? hub->_gameplayController.Get() : nullptr) return c;
  return sky::FindObjectOfType<GameplayController>();
}
}  // namespace

RunDirector::RunDirector() = default;

RunDirector::~RunDirector() = default;

void RunDirector::OnEngineShutdown() { clicker_.Reset(); }

// Returns 0 while the scene is absent or still loading, so callers can treat 0 as "not there".
int RunDirector::GameplaySceneHandle() const {
  sky::Scene s = sky::SceneManager::GetSceneByName(kGameplayScene);
  return s.IsValid() && s.isLoaded() ? s.handle() : 0;
}

sky::Button* RunDirector::FindNamedButton(const char* name) const {
  for (sky::Button* b : sky::FindObjectsOfType<sky::Button>()) {
    if (b->gameObject()->name() == name && b->interactable()) return b;
  }
  return nullptr;
}

sky::Button* RunDirector::RestartButton() const {
  GameOverUI* screen = sky::FindObjectOfType<GameOverUI>();
  sky::Transform* restart = screen ? screen->restart.Get() : nullptr;
  if (!restart || !restart->gameObject()->activeInHierarchy()) return nullptr;
  // A button at scale 0.98 is still growing and is passed over; the next search looks again.
  if (restart->localScale().x < kGrownScale) return nullptr;
  sky::Button* button = restart->gameObject()->GetComponentInChildren<sky::Button>();
  return button && button->interactable() ? button : nullptr;
}

void RunDirector::Click(sky::Button& button) { clicker_.Click(button); }

void RunDirector::Start(double now) {
  if (began_ < 0.0) began_ = now;
  if (const int handle = GameplaySceneHandle()) {
    sceneHandle_ = handle;
    phase_ = Phase::Playing;
    phaseSince_ = now;
    // A direct load has already filled in the path. If it is still empty, a menu click brought the
    // scene up, or it was loaded without this class doing anything.
    if (startPath_.empty()) startPath_ = menuClicked_ ? "menu" : "scene";
    return;
  }
  if (startPath_ == "direct") return;  // asked for; it loads in a later frame

  // A click on single play that reached the button but loaded nothing means the menu cannot start a run.
  if (menuClicked_ && clicker_.landed() && now - menuClickAt_ >= reloadPatience) {
    sky::Log::Info(fmt::format("autoplay: the menu's \"{}\" button took the click but loaded nothing; loading \"{}\" "
                               "directly",
                               kSinglePlayButton, kGameplayScene));
    LoadDirectly();
    return;
  }
  const int64_t frame = sky::Time::frameCount();
  // After a click the menu is left alone for the reload patience. A click that never reached the
  // button is then simply tried again.
  if (frame - lastSearchFrame_ >= kSearchEveryFrames && (menuClickAt_ < 0.0 || now - menuClickAt_ >= reloadPatience)) {
    lastSearchFrame_ = frame;
    if (sky::Button* play = FindNamedButton(kSinglePlayButton); play && play->gameObject()->activeInHierarchy()) {
      if (!menuClicked_) sky::Log::Info("autoplay: choosing single play in the main menu");
      menuClicked_ = true;
      menuClickAt_ = now;
      Click(*play);
      return;
    }
  }

  const bool noMenu = !sky::SceneManager::CanLoad(kMenuScene);
  // Without a menu scene one second is enough; otherwise the menu gets its full patience, 15
  // seconds by default, counted from the first call.
  if ((noMenu && now - began_ >= kFirstScenesSettle) || now - began_ >= menuPatience) {
    sky::Log::Info(noMenu ? fmt::format("autoplay: there is no \"{}\" scene; loading \"{}\" directly", kMenuScene,
                                        kGameplayScene)
                          : fmt::format("autoplay: no menu offered single play within {} s; loading \"{}\" directly",
                                        menuPatience, kGameplayScene));
    LoadDirectly();
  }
}

void RunDirector::LoadDirectly() {
  // What the menu's single-play button would have done.
  if (GameController* hub = GameController::Current()) hub->selectedGameMode = GameModes::Endless;
  sky::SceneManager::LoadScene(kGameplayScene);
  startPath_ = "direct";
}

void RunDirector::WatchPlay(double now) {
  // A scene that changes during play is adopted without being counted as a restart. Otherwise the
  // next reload would be compared with an outdated handle.
  if (const int handle = GameplaySceneHandle(); handle && handle != sceneHandle_) sceneHandle_ = handle;
  GameController* hub = GameController::Current();
  if (hub && hub->isGameOver) {
    phase_ = Phase::GameOver;
    phaseSince_ = now;
  }
}

void RunDirector::WatchGameOver(double now) {
  const int64_t frame = sky::Time::frameCount();
  if (frame - lastSearchFrame_ >= kSearchEveryFrames) {
    lastSearchFrame_ = frame;
    if (sky::Button* restart = RestartButton()) {
      Click(*restart);
      phase_ = Phase::Reloading;
      phaseSince_ = now;
      reloadTry_ = 0;
      return;
    }
  }
  if (now - phaseSince_ < restartPatience) return;
  sky::Log::Warning(fmt::format("autoplay: no restart button came up within {} s of the game over; playing again "
                                "through the gameplay controller",
                                restartPatience));
  if (GameplayController* controller = Controller()) controller->PlayAgain();
  phase_ = Phase::Reloading;
  phaseSince_ = now;
  // The controller has already been called, so the reload watch must not go through the click and
  // press steps; if this fails too, only the error is left.
  reloadTry_ = 2;
}

void RunDirector::WatchReload(double now) {
  const int handle = GameplaySceneHandle();
  if (handle && handle != sceneHandle_) {
    sceneHandle_ = handle;
    // The restart is credited to the way tried last: 0 to clicks, 1 to presses, 2 to controller
    // calls.
    ++restarts_;
    (reloadTry_ == 0 ? clicks_ : reloadTry_ == 1 ? presses_ : calls_) += 1;
    phase_ = Phase::Playing;
    phaseSince_ = now;
    return;
  }
  // With the default patience of 1.5, a click at 10.0 gets until 11.5. Resetting the time
  // afterwards gives the next way the same wait.
  if (now - phaseSince_ < reloadPatience) return;
  phaseSince_ = now;
  if (reloadTry_ == 0) {
    sky::Button* restart = RestartButton();
    // Pressing directly makes sense only if the click missed. A button that took the click and did
    // nothing is not pressed again.
    if (!clicker_.landed() && restart) {
      sky::Log::Warning("autoplay: the click did not reach the restart button; pressing it directly");
      restart->onClick.Invoke();
      reloadTry_ = 1;
      return;
    }
    if (clicker_.landed()) {
      sky::Log::Warning("autoplay: the restart button took the click but did not reload the game");
    }
    // No return here: the controller is called in this same frame through the block below.
    reloadTry_ = 1;
  }
  if (reloadTry_ == 1) {
    sky::Log::Warning("autoplay: the restart button did not reload the game; playing again through the controller");
    if (GameplayController* controller = Controller()) controller->PlayAgain();
    reloadTry_ = 2;
    return;
  }
  sky::Log::Error(fmt::format("autoplay: \"{}\" does not load again; the session cannot go on", kGameplayScene));
  // Moving the time far ahead keeps the patience test above from passing again. The scene check
  // comes before it, so a late load would still resume play.
  phaseSince_ = now + 1e9;  // said once
}

void RunDirector::OnFrameStart() {
  const double now = sky::Time::unscaledTimeAsDouble();
  // A frame in which the clicker reports a release does nothing else, which keeps a new click from
  // starting on top of the old one.
  if (clicker_.Release()) return;
  switch (phase_) {
    case Phase::Starting: Start(now); break;
    case Phase::Playing: WatchPlay(now); break;
    case Phase::GameOver: WatchGameOver(now); break;
    case Phase::Reloading: WatchReload(now); break;
  }
}

}  // namespace skyvane::bot
