// An obstacle as the player's contacts meet it (game/obstacles' BaseObstacle): passed by, or hit. The player
// finds it on the touched object or around it; what the hit does to the player is the obstacle's to decide.
#pragma once

namespace sky {
class GameObject;
}

namespace skyvane {

class IObstacleContact {
 public:
  virtual ~IObstacleContact() = default;
  virtual void ObstacleAvoided(sky::GameObject* player) = 0;
  virtual void PlayHitSound() = 0;
  // The hit reaction: what touching the player does to the player and to the obstacle.
  virtual void OnPlayerInteraction(sky::GameObject* player) = 0;
};

}  // namespace skyvane
