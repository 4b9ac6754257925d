/*
 * Registers the player's components with the component registry, after the achievements module
 * that the player code builds on.
 */
#include "game/player/PlayerModule.h"

#include "game/achievements/AchievementsModule.h"
#include "game/player/CameraFollow.h"
#include "game/player/ControlsManager.h"
#include "game/player/HealthScript.h"
#include "game/player/InputControls.h"
#include "game/player/MyCameraFollow.h"
#include "game/player/NewPlayerControls.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterPlayerModule() {
  static bool registered = false;
  // The flag is set and tested in one step, so a second call returns at once and a component type
  // is not registered twice. It is set before the nested registration, so a call back into here
  // would also stop.
  if (std::exchange(registered, true)) return;
  RegisterAchievementsModule();
  sky::ComponentRegistry::Register<CameraFollow>();
  sky::ComponentRegistry::Register<ControlsManager>();
  sky::ComponentRegistry::Register<HealthScript>();
  sky::ComponentRegistry::Register<InputControls>();
  sky::ComponentRegistry::Register<MyCameraFollow>();
  sky::ComponentRegistry::Register<NewPlayerControls>();
  sky::ComponentRegistry::Register<PlayerInteractions>();
  sky::ComponentRegistry::Register<PlayerMovement>();
}

}  // namespace skyvane
