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

  void Start() override;

 protected:
  SpeedIncrease() = default;
  friend struct sky::ComponentAccess;
};

}  // namespace skyvane
