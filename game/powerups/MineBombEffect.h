// The mine bomb: left on the track just behind where it was picked up. The effect object leaves the player,
// drifts back, then arms its bomb (a mine-bomb obstacle whose box collider starts off) until its time is up.
#pragma once

#include "game/powerups/BasePowerup.h"

namespace skyvane {

class MineBombEffect : public BasePowerup {
 public:
  // The bomb child; its box collider is enabled once the drift ends.
  sky::Ref<sky::Transform> Bomb;

  void InitializePowerup() override;
  void ConsumePowerup() override;
  void DestroyPowerup() override;

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr float kDriftBack = 1.5f;
  static constexpr float kDriftSeconds = 1.0f;

 protected:
  MineBombEffect() = default;
  friend struct sky::ComponentAccess;

 private:
  void Arm();
};

}  // namespace skyvane
