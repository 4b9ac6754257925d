// A blade that swings back and forth between two points and hurts on contact.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class SingleBlade : public BaseObstacle {
 public:
  // The two ends of the stroke (only the first two are used).
  std::vector<sky::Ref<sky::Transform>> movePoints;
  // Seconds per stroke.
  float moveTime = 1.0f;

  void PlayHitSound() override { PlaySound(AudioType::BladeHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void MoveTo(int pointIndex);
};

}  // namespace skyvane
