#include "game/core/EventManager.h"

#include "game/core/GameController.h"
#include "game/core/PersistentService.h"

namespace skyvane {

namespace {
SKY_PROGRAM_STATIC_RESET([] {
  EventManager::isCreated = false;
  EventManager::OnLogin.Clear();
  EventManager::OnUserProfileLoaded.Clear();
  EventManager::OnGameOver.Clear();
  EventManager::OnGameStarted.Clear();
  EventManager::UpdateUI.Clear();
  EventManager::RaceEnded.Clear();
});
}  // namespace

void EventManager::Awake() {
  ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_eventManager);
}

}  // namespace skyvane
