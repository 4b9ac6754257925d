// A fan in one of the lanes whose draught shoves the player aside, shield or no shield.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class TurbineFan : public BaseObstacle {
 public:
  std::vector<PushDirection> _myDirection;

  TurbineFan() { _myDirection.reserve(2); }

  void PlayHitSound() override { PlaySound(AudioType::MetalHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }
  void ObstacleSetup(sky::GameObject* player, bool isInvincible) override;

  void OnEnable() override { RandomizePosition(); }
  void Start() override { FillSidePushes(_myDirection); }
};

}  // namespace skyvane
