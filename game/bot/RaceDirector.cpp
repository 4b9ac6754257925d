/*
 * Steps through four phases: menu, room browser, race and end screen, then the menu again. Each
 * frame finishes a pending click first, waits out the pause after the last one, and then runs the
 * current phase's handler. Handlers go by the loaded scene and the visible objects, so in the menu
 * and browser a click that changed nothing is repeated. Enter stamps since_, from which the
 * browser and end screen measure their waits.
 */
#include "game/bot/RaceDirector.h"

#include <fmt/format.h>

#include "game/identity/SSOHelper.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/multiplayer/RoomListUI.h"
#include "game/multiplayer/RoomUIController.h"
#include "platform/ui/Button.h"

namespace skyvane::bot {

namespace {
// A click gets this long to change the screen before the next one.
constexpr double kClickPatience = 1.5;

bool SceneLoaded(const char* name) {
  sky::Scene s = sky::SceneManager::GetSceneByName(name);
  return s.IsValid() && s.isLoaded();
}

bool Shown(const sky::GameObject* go) { return go && go->activeInHierarchy(); }
}  // namespace

void RaceDirector::OnEngineShutdown() { clicker_.Reset(); }

void RaceDirector::Enter(Phase phase, double now) {
  phase_ = phase;
  since_ = now;
}

sky::Button* RaceDirector::Named(const char* name) const {
  for (sky::Button* b : sky::FindObjectsOfType<sky::Button>()) {
    // Hidden or disabled buttons are passed over, so null can also mean "not ready yet", and
    // callers try again on a later frame.
    if (b->gameObject()->name() == name && b->interactable() && b->gameObject()->activeInHierarchy()) return b;
  }
  return nullptr;
}

sky::Button* RaceDirector::JoinableRow() const {
  for (RoomListUI* row : sky::FindObjectsOfType<RoomListUI>()) {
    sky::Button* join = row->joinButton.Get();
    if (join && Shown(join->gameObject()) && join->interactable()) return join;
  }
  return nullptr;
}

void RaceDirector::OnFrameStart() {
  if (clicker_.Release() || done_) return;
  const double now = sky::Time::unscaledTimeAsDouble();
  // Retried each frame until the helper exists, then written once.
  if (!named_ && !playerName.empty()) {
    if (SSOHelper* sso = SSOHelper::Instance()) {
      sso->Username = playerName;
      named_ = true;
    }
  }
  if (now - lastClick_ < kClickPatience) return;
  switch (phase_) {
    case Phase::Menu: InMenu(now); break;
    case Phase::Browser: InBrowser(now); break;
    case Phase::Racing: InRace(now); break;
    case Phase::EndScreen: AtEndScreen(now); break;
  }
}

void RaceDirector::InMenu(double now) {
  if (SceneLoaded(race::kRaceScene)) return Enter(Phase::Racing, now);
  // The browser may be open already: the race scene sent the player back to it.
  if (const RoomUIController* browser = sky::FindObjectOfType<RoomUIController>(); browser && Shown(browser->gameObject()))
    return Enter(Phase::Browser, now);
  if (sky::Button* go = Named(kRaceButton)) {
    sky::Log::Info("race bot: choosing the race in the main menu");
    clicker_.Click(*go);
    lastClick_ = now;
  }
}

void RaceDirector::InBrowser(double now) {
  if (SceneLoaded(race::kRaceScene)) return Enter(Phase::Racing, now);
  // This button also gates joining: until it is usable, no row is looked for.
  sky::Button* create = Named(kCreateButton);
  if (!create) {
    // Not in the lobby yet, or the browser is gone (closed, or the scene changed).
    const RoomUIController* browser = sky::FindObjectOfType<RoomUIController>();
    if (!browser || !Shown(browser->gameObject())) Enter(Phase::Menu, now);
    return;
  }
  sky::Button* join = role == Role::Host ? nullptr : JoinableRow();
  // Entering at 20.0 with a patience of 3, an Any bot creates a room from 23.0 on if no row is
  // joinable. A role that is neither Host nor Any keeps waiting for a row.
  const bool waitedEnough = now - since_ >= browsePatience;
  if (join) {
    sky::Log::Info("race bot: joining a listed room");
    clicker_.Click(*join);
  } else if (role == Role::Host || (role == Role::Any && waitedEnough)) {
    sky::Log::Info("race bot: creating a room");
    clicker_.Click(*create);
  } else {
    return;
  }
  lastClick_ = now;
}

void RaceDirector::InRace(double now) {
  const GameplayControllerMultiplayer* controller = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  if (!controller) {
    // Sent back to the menu or the browser (no opponent, a lost server): pick a race again.
    if (!SceneLoaded(race::kRaceScene)) Enter(Phase::Menu, now);
    return;
  }
  if (Shown(controller->gameoverScreen.Get())) Enter(Phase::EndScreen, now);
}

void RaceDirector::AtEndScreen(double now) {
  if (!SceneLoaded(race::kRaceScene)) return Enter(Phase::Menu, now);
  if (now - since_ < endScreenSeconds) return;
  ++finished_;
  // With races at 2, the first end screen goes on to the button and the second quits; 0 never
  // quits here.
  if (races > 0 && finished_ >= races) {
    sky::Log::Info(fmt::format("race bot: {} race(s) done", finished_));
    done_ = true;
    sky::Engine::Current().Quit();
    return;
  }
  if (sky::Button* again = Named(kRaceAgainButton)) {
    clicker_.Click(*again);
    // InMenu would send a race scene that is still loaded back to Racing, so this pause gives the
    // scene time to change.
    lastClick_ = now;
  }
  Enter(Phase::Menu, now);
}

}  // namespace skyvane::bot
