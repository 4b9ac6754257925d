// A wall hovering in one of the lanes; it hurts on contact.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class HoverWall : public BaseObstacle {
 public:
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }
  // Passing a wall counts only for the general avoid achievements.
  void ObstacleAvoided(sky::GameObject* player) override {}

  void OnEnable() override { RandomizePosition(); }
  void Start() override { RandomizePosition(); }
};

}  // namespace skyvane
