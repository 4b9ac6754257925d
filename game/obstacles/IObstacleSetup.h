// The two entry points every obstacle answers: a hit by the player (with the player's invincibility at that
// moment) and the player getting past it. The player's contacts find it on the touched object or its parents.
#pragma once

namespace sky {
class GameObject;
}

namespace skyvane {

class IObstacleSetup {
 public:
  virtual ~IObstacleSetup() = default;
  virtual void ObstacleSetup(sky::GameObject* player, bool isInvincible) = 0;
  virtual void ObstacleAvoided(sky::GameObject* player) = 0;
};

}  // namespace skyvane
