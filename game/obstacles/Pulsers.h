// A pulser: a part that strokes up and down between two heights and hurts on contact. Passing one counts
// for the pulser achievements.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class Pulsers : public BaseObstacle {
 public:
  // The moving part.
  sky::Ref<sky::GameObject> pulserObject;
  // Seconds per stroke.
  float cycleSpeed = 1.0f;
  sky::Ref<sky::Transform> topPosition;
  sky::Ref<sky::Transform> bottomPosition;
  // Starts at the bottom going up; otherwise at the top going down.
  bool isMiddle = false;

  void InitializeObstacle() override;
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }
  void ObstacleAvoided(sky::GameObject* player) override { ObstacleSpecificAvoidAchievement(); }
  void ObstacleSpecificAvoidAchievement() { SendAvoidReport(ObstaclesType::Pulser); }

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void StrokeUp();
  void StrokeDown();
  void Stroke(const sky::Ref<sky::Transform>& towards, bool up);
};

}  // namespace skyvane
