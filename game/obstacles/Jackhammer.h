// A turret: placed in a lane, it aims across the track, turns to a random angle and lobs a cannon ball, again
// and again while it is active.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class Jackhammer : public BaseObstacle {
 public:
  enum class ShootDirection : int32_t { Right = 0, Left = 1, Forward = 2 };

  // The cannon ball's template (it carries a CannonBullet), a pool key.
  sky::Ref<sky::GameObject> bulletTemplate;
  // The muzzle.
  sky::Ref<sky::Transform> bulletSpawnTransform;
  // Where the ball flies to.
  sky::Ref<sky::Transform> bulletEndPoint;
  // Turned to aim.
  sky::Ref<sky::GameObject> mainRotator;
  float rotationDuration = 1.0f;
  float bulletDuration = 1.0f;
  ShootDirection _shootDirection = ShootDirection::Forward;

  // The pause after each shot.
  static constexpr float kAfterShotSeconds = 0.3f;

  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

  // The aim that a turret standing at world x takes: across the track from a side lane, ahead from the middle.
  static ShootDirection DirectionForLane(float x);

 private:
  sky::Routine ShootLoop();
  void Shoot();
};

}  // namespace skyvane
