// A Destructor in one of the lanes: it shoves an unshielded player aside.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace skyvane {

class Destructor : public BaseObstacle {
 public:
  std::vector<PushDirection> _myDirection;

  Destructor() { _myDirection.reserve(2); }

  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithPooledDebris(); }

  void OnEnable() override { RandomizePosition(); }
  void Start() override { FillSidePushes(_myDirection); }
};

}  // namespace skyvane
