// The single-player controller (game/run's GameplayController) as the player's components drive it: the health
// and power-up bars, and the game-over flow. The player finds it as it wakes; it never includes the run.
#pragma once

#include "game/powerups/PowerupType.h"

namespace sky {
class GameObject;
}

namespace skyvane {

class ISinglePlayerController {
 public:
  virtual ~ISinglePlayerController() = default;
  // Starts the bar of a picked-up effect; `powerupEffect` is the effect's template object.
  virtual void UpdatePowerupBar(sky::GameObject* powerupEffect, float powerupDuration, PowerupType ThePowerUpType) = 0;
  virtual void RemovePowerUpBar(PowerupType ThePowerUpType) = 0;
  virtual void UpdateHealthBar(float value, float maxValue) = 0;
  virtual void ShowGameOverUI() = 0;
};

}  // namespace skyvane
