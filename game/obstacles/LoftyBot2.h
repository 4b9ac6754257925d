// A drilling bot in one of the lanes; it hurts an unshielded player on contact.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class LoftyBot2 : public BaseObstacle {
 public:
  void PlayHitSound() override { PlaySound(AudioType::DrillHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }

  void OnEnable() override { RandomizePosition(); }
};

}  // namespace skyvane
