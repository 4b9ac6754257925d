#include "game/powerups/BasePowerup.h"

#include "game/player/PlayerInteractions.h"

namespace skyvane {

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

void BasePowerup::StopDurationTimer() {
  if (DurationTimer.IsValid()) StopCoroutine(DurationTimer);
  DurationTimer = {};
}

sky::Routine BasePowerup::PowerupDuration(float time) {
  co_await sky::WaitForSeconds(time);
  DurationTimer = {};
  DestroyPowerup();
}

void BasePowerup::Fields(sky::FieldVisitor& v) {
  v("powerup", powerup);
  v("currentUpgradeValue", currentUpgradeValue);
  v("PlayerInteractionManager", PlayerInteractionManager);
}

}  // namespace skyvane
