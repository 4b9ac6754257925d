/*
 * Claims invincibility on the player's health for as long as the timer runs and gives it up at the
 * end. The health reference must be found before the pickup is consumed, or no claim is made.
 */
#include "game/powerups/Shield.h"

#include "game/player/HealthScript.h"
#include "game/player/PlayerInteractions.h"

namespace skyvane {

void Shield::Start() {
  InitializePowerup();
  ConsumePowerup();
}

void Shield::InitializePowerup() {
  BasePowerup::InitializePowerup();
  healthScript = FindOnPlayer<HealthScript>("health");
}

void Shield::ConsumePowerup() {
  if (HealthScript* health = healthScript.Get()) health->SetInvincibility(true, powerup);
  PowerupPickupAchievement();
  PowerupSpecificAchievement();
  StartDurationTimer();
}

void Shield::DestroyPowerup() {
  if (!BeginEnd()) return;
  StopDurationTimer();
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  // Passes the same asset as the claim did, so the two calls match.
  if (HealthScript* health = healthScript.Get()) health->SetInvincibility(false, powerup);
  if (sky::Transform* particle = PowerUpParticle.Get()) {
    // Switched off before it moves back under the effect.
    particle->gameObject()->SetActive(false);
    particle->SetParent(transform());
  }
  gameObject()->SetActive(false);
}

void Shield::Fields(sky::FieldVisitor& v) {
  BasePowerup::Fields(v);
  v("PowerUpParticle", PowerUpParticle);
}

}  // namespace skyvane
