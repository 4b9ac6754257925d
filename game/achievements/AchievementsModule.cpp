/*
 * Registers the achievement data assets and components with the platform by type, after the
 * identity module. A static flag is set on the first call, so repeated calls return at once and
 * nothing is registered twice from here.
 */
#include "game/achievements/AchievementsModule.h"

#include "game/achievements/AchievementUIObject.h"
#include "game/achievements/Achievements.h"
#include "game/achievements/AchievementsManager.h"
#include "game/achievements/AchievementsSave.h"
#include "game/identity/IdentityModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterAchievementsModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterIdentityModule();
  sky::Resources::RegisterDataAsset<Rewards>();
  sky::Resources::RegisterDataAsset<Achievements>();
  sky::ComponentRegistry::Register<AchievementsManager>();
  sky::ComponentRegistry::Register<AchievementUIObject>();
  sky::ComponentRegistry::Register<AchievementsSave>();
}

}  // namespace skyvane
