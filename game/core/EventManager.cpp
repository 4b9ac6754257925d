/*
 * On waking, submits itself to the shared persistent-service rule with the GameController's slot
 * for it.
 */
#include "game/core/EventManager.h"

#include "game/core/GameController.h"
#include "game/core/PersistentService.h"

namespace skyvane {

void EventManager::Awake() {
  ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_eventManager);
}

}  // namespace skyvane
