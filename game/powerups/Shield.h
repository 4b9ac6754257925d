// The shield: the player cannot be hurt while it runs. Its claim on invincibility is its own, so a speed boost
// running beside it keeps the player invincible after the shield ends.
#pragma once

#include "game/powerups/BasePowerup.h"

namespace skyvane {

class HealthScript;

class Shield : public BasePowerup {
 public:
  sky::Ref<HealthScript> healthScript;
  // The shield's particle object, set in the editor; put back under the effect when the shield ends.
  sky::Ref<sky::Transform> PowerUpParticle;

  void InitializePowerup() override;
  void ConsumePowerup() override;
  void DestroyPowerup() override;
  // The pickup report counted only by shield achievements.
  void PowerupSpecificAchievement() { SendPickupReport(PowerupType::Shield); }

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  Shield() = default;
  friend struct sky::ComponentAccess;
};

}  // namespace skyvane
