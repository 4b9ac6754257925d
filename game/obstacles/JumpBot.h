// A bot in one of the lanes that bounces an unshielded player upwards.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class JumpBot : public BaseObstacle {
 public:
  void PlayHitSound() override { PlaySound(AudioType::MetalHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }

  void OnEnable() override { RandomizePosition(); }
};

}  // namespace skyvane
