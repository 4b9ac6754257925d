// The race controller (game/multiplayer's GameplayControllerMultiplayer) as the player's components and their
// power-up effects drive it: the race's bars, the finish, the end screen, and the two racers' contacts. The
// player finds it as it wakes; it never includes the race.
#pragma once

#include "game/powerups/PowerupType.h"

namespace skyvane {

class PlayerInteractions;

class IRaceController {
 public:
  virtual ~IRaceController() = default;
  virtual void UpdatePowerupBar(float powerupDuration, PowerupType ThePowerUpType) = 0;
  virtual void RemovePowerUpBar(PowerupType ThePowerUpType) = 0;
  virtual void UpdateHealthBar(float value, float maxValue) = 0;
  // The local player crossed the finish line first.
  virtual void HitGameEndRPC() = 0;
  // The opponent left: the race's end screen comes up.
  virtual void ShowGameoverScreen() = 0;
  // The other racer's contacts; null when `mine` races alone.
  virtual PlayerInteractions* OpponentOf(const PlayerInteractions* mine) const = 0;
};

}  // namespace skyvane
