// The roaming of the obstacles whose body wanders among several points (the Slicker's body, the SpaceCraft's
// drone): a tween to the current point, and on arrival a new point drawn at random, never the one it is at.
#pragma once

#include <vector>

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class RoamingObstacle : public BaseObstacle {
 public:
  // The points to roam among; at least two.
  std::vector<sky::Ref<sky::Transform>> movePositions;
  // Seconds per leg.
  float moveTime = 1.0f;
  int32_t _currPosIndex = 0;
  int32_t _prevIndex = 0;
  bool _nextPointSelected = false;

  void Fields(sky::FieldVisitor& v) override;

 protected:
  RoamingObstacle() = default;
  // Moves `body` from point to point until the routine's owner is disabled.
  sky::Routine Roam(sky::Ref<sky::Transform> body);
  // Draws the next point, different from the current one.
  void ChooseNextPoint();
  // Whether the points allow roaming; logs why not.
  bool CanRoam(const sky::Transform* body) const;
};

}  // namespace skyvane
