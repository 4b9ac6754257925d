/*
 * Holds the score manager's coin multiplier at two while its timer runs, then sets it back to one.
 * Start looks up the score manager before consuming the pickup, since both consuming and ending
 * work through that reference.
 */
#include "game/powerups/DoubleCoins.h"

#include "game/player/PlayerInteractions.h"
#include "game/run/ScoreManager.h"

namespace skyvane {

void DoubleCoins::Start() {
  InitializePowerup();
  ConsumePowerup();
}

void DoubleCoins::InitializePowerup() {
  BasePowerup::InitializePowerup();
  scoreManager = FindOnPlayer<ScoreManager>("score manager");
}

void DoubleCoins::ConsumePowerup() {
  if (ScoreManager* score = scoreManager.Get()) {
    if (sky::GameObject* indicator = score->TwoXUI.Get(); indicator && !indicator->activeSelf())
      indicator->SetActive(true);
    score->SetCoinMultiplier(kMultiplier);
  }
  // Outside the null check, so an effect without a score manager still starts its timer and
  // reports its pickup.
  StartDurationTimer();
  PowerupPickupAchievement();
}

void DoubleCoins::DestroyPowerup() {
  if (!BeginEnd()) return;
  StopDurationTimer();
  // Back to exactly one, whatever else changed the multiplier meanwhile.
  if (ScoreManager* score = scoreManager.Get()) {
    score->SetCoinMultiplier(1.0f);
    if (sky::GameObject* indicator = score->TwoXUI.Get(); indicator && indicator->activeSelf())
      indicator->SetActive(false);
  }
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  gameObject()->SetActive(false);
}

}  // namespace skyvane
