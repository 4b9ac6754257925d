#include "game/powerups/BasePowerup.h"

#include <fmt/format.h>

#include "game/achievements/AchievementReports.h"
#include "game/core/GameController.h"
#include "game/player/PlayerInteractions.h"

namespace skyvane {

void BasePowerup::Awake() {
  // A copy the player runs again (see PlayerInteractions) starts here as a new one.
  ended_ = false;
  DurationTimer = {};
  // The asset names its effect template and the template names the asset back. A template read while its
  // asset was still being read holds a second copy of the asset, one without the template; the copy the
  // game loaded under the name is the one pickups, restarts and snatches compare and copy from.
  if (powerup && !powerup->powerupEffect) {
    if (std::shared_ptr<Powerup> loaded = sky::Resources::Load<Powerup>(powerup->name());
        loaded && loaded->powerupEffect)
      powerup = loaded;
  }
}

void BasePowerup::SetPlayerInteractionManager(PlayerInteractions* owner) { PlayerInteractionManager = owner; }

void BasePowerup::InitializePowerup() {
  if (!powerup) return;
  // No upgrade levels means no steps: the level stays at the bottom of the range.
  incrementalUpgradeValue = powerup->totalUpgradeLevels != 0
                                ? (powerup->maxPowerupValue - powerup->minPowerupValue) /
                                      static_cast<float>(powerup->totalUpgradeLevels)
                                : 0.0f;
  currentPowerupLevel = powerup->minPowerupValue + incrementalUpgradeValue * currentUpgradeValue;
}

void BasePowerup::StartDurationTimer(float time) { DurationTimer = StartCoroutine(PowerupDuration(time)); }

void BasePowerup::StartDurationTimer() {
  if (!powerup) {
    sky::Log::Warning(fmt::format("Power-up effect '{}' has no power-up asset: it runs until something ends it",
                                  gameObject()->name()));
    return;
  }
  StartDurationTimer(powerup->powerupDuration);
}

void BasePowerup::StopDurationTimer() {
  if (DurationTimer.IsValid()) StopCoroutine(DurationTimer);
  DurationTimer = {};
}

bool BasePowerup::BeginEnd() {
  if (ended_) return false;
  ended_ = true;
  return true;
}

sky::Routine BasePowerup::PowerupDuration(float time) {
  co_await sky::WaitForSeconds(time);
  DurationTimer = {};
  DestroyPowerup();
}

void BasePowerup::SendPickupReport(PowerupType type) { AchievementReports::PowerupPickedUp(pickupReport_, type); }

void BasePowerup::LogMissing(const char* what) const {
  sky::Log::Warning(fmt::format("Power-up effect '{}' found no {} above it; it must be a child of the player",
                                gameObject()->name(), what));
}

void BasePowerup::Fields(sky::FieldVisitor& v) {
  v("powerup", powerup);
  v("currentUpgradeValue", currentUpgradeValue);
  v("PlayerInteractionManager", PlayerInteractionManager);
}

}  // namespace skyvane
