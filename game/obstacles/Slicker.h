// A Slicker: a body that roams among points and, every second or so, charges and fires a bullet from its
// muzzle. Passing one counts for the slicker achievements.
#pragma once

#include "game/obstacles/RoamingObstacle.h"

namespace skyvane {

class Slicker : public RoamingObstacle {
 public:
  // The bullet's template, a pool key.
  sky::Ref<sky::GameObject> bulletTemplate;
  // Shown while a shot charges.
  sky::Ref<sky::GameObject> bulletChargeObject;
  // Muzzle position and aim.
  sky::Ref<sky::Transform> bulletSpawnLocation;
  // The roaming body.
  sky::Ref<sky::Transform> mainObject;

  // Shortest and longest pause before a shot starts charging, and the charge time.
  static constexpr float kMinFirePause = 0.5f;
  static constexpr float kMaxFirePause = 1.3f;
  static constexpr float kChargeSeconds = 0.3f;

  void InitializeObstacle() override;
  void SpawnBullet() override;
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }
  void ObstacleAvoided(sky::GameObject* player) override { ObstacleSpecificAvoidAchievement(); }
  void ObstacleSpecificAvoidAchievement() { SendAvoidReport(ObstaclesType::Slicker); }

  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  sky::Routine FireLoop();
};

}  // namespace skyvane
