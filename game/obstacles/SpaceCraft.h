// A SpaceCraft: a drone that roams among points (from its first frame on) and shoves the player aside on
// contact. Its debris is a copy left where it was destroyed.
#pragma once

#include "game/obstacles/RoamingObstacle.h"

namespace skyvane {

class SpaceCraft : public RoamingObstacle {
 public:
  // The roaming body.
  sky::Ref<sky::Transform> Drone;
  std::vector<PushDirection> _myDirection;

  SpaceCraft() { _myDirection.reserve(2); }

  void PlayHitSound() override { PlaySound(AudioType::MetalHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithCopiedDebris(); }

  void OnEnable() override { RandomizePosition(); }
  void Start() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
