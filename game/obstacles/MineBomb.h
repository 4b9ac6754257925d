// The bomb the mine-bomb power-up leaves on the track; it hurts whoever flies into it.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class MineBomb : public BaseObstacle {
 public:
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }
};

}  // namespace skyvane
