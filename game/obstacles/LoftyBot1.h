// A bot in one of the lanes that shoves an unshielded player aside.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class LoftyBot1 : public BaseObstacle {
 public:
  std::vector<PushDirection> _myDirection;

  LoftyBot1() { _myDirection.reserve(2); }

  void PlayHitSound() override { PlaySound(AudioType::BodyHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }
  void ObstacleSetup(sky::GameObject* player, bool isInvincible) override;

  void OnEnable() override { RandomizePosition(); }
  void Start() override { FillSidePushes(_myDirection); }
};

}  // namespace skyvane
