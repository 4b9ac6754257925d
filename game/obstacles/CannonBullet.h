// The turret's cannon ball: it flies a tweened path to a point and disappears there, at a bullet barrier or
// (when set to) on hitting the player. It hurts in the race too, and the Quantum Pulse cannot destroy it.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class CannonBullet : public BaseObstacle {
 public:
  // Flies to a world position in `time` seconds, then hides.
  void MoveToPoint(sky::Vector3 pos, float time);
  void Hide();

  void OnPlayerInteraction(sky::GameObject* player) override;

  void Start() override;
  void OnDisable() override;
  void OnTriggerEnter(sky::Collider* other) override;
};

// Colliders with this tag stop projectiles.
inline constexpr const char* kBulletBarrierTag = "BulletBarrier";

}  // namespace skyvane
