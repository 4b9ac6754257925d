// The speed boost: faster flight with the rolling animation, and no damage while it lasts.
#pragma once

#include "game/powerups/BasePowerup.h"

namespace skyvane {

class HealthScript;
class PlayerMovement;

class SpeedIncrease : public BasePowerup {
 public:
  sky::Ref<HealthScript> healthScript;
  sky::Ref<PlayerMovement> playerMovement;

  void InitializePowerup() override;
  void ConsumePowerup() override;
  void DestroyPowerup() override;
  // The pickup report counted only by speed-boost achievements.
  void SpeedSpecificAchievement() { SendPickupReport(PowerupType::SpeedIncrease); }

  void Start() override;

 protected:
  SpeedIncrease() = default;
  friend struct sky::ComponentAccess;
};

}  // namespace skyvane
