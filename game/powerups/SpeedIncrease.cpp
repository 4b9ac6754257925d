/*
 * Pairs an invincibility claim with a speed change for one timed run, and undoes both when it
 * ends. Either part is skipped if its component is missing, while the timer and reports go ahead.
 */
#include "game/powerups/SpeedIncrease.h"

#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"

namespace skyvane {

void SpeedIncrease::Start() { InitializePowerup(); ConsumePowerup(); }

void SpeedIncrease::InitializePowerup() {
  BasePowerup::InitializePowerup();
  healthScript = FindOnPlayer<HealthScript>("health");
  playerMovement = FindOnPlayer<PlayerMovement>("player movement");
}

void SpeedIncrease::ConsumePowerup() {
  // Looks the components up again, so this method also works when called without Start.
  InitializePowerup();
  HealthScript* health = healthScript.Get();
  if (powerup && health) health->SetInvincibility(true, powerup);
  // False turns the boost on here; DestroyPowerup passes true to turn it off.
  if (PlayerMovement* movement = playerMovement.Get()) movement->SetSpeedMultiplier(false);
  StartDurationTimer();
  PowerupPickupAchievement();
  SpeedSpecificAchievement();
}

void SpeedIncrease::DestroyPowerup() {
  if (!BeginEnd()) return;
  StopDurationTimer();
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  HealthScript* health = healthScript.Get();
  if (powerup && health) health->SetInvincibility(false, powerup);
  if (PlayerMovement* movement = playerMovement.Get()) movement->SetSpeedMultiplier(true);
  gameObject()->SetActive(false);
}

}  // namespace skyvane
