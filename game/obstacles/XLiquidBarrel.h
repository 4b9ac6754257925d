// A barrel in one of the lanes: it shoves an unshielded player aside.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class XLiquidBarrel : public BaseObstacle {
 public:
  std::vector<PushDirection> _myDirection;

  XLiquidBarrel() { _myDirection.reserve(2); }

  void PlayHitSound() override { PlaySound(AudioType::MetalHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }

  void OnEnable() override { RandomizePosition(); }
  void Start() override { FillSidePushes(_myDirection); }
};

}  // namespace skyvane
