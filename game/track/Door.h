// The gate at the junction between two environments. When the player arrives it opens once: the music moves
// to the next track, the newly entered environment becomes the active scene, the leaves play their prepared
// tweens and projectiles are let through; a few seconds later the door removes itself. Obstacles that reach
// it go back to the pool.
#pragma once

#include <vector>

#include "platform/core/Core.h"

namespace sky {
class Collider;
}

namespace skyvane {

class PatchHolder;

class Door : public sky::Behaviour {
 public:
  static constexpr float kFirstEnvironmentLifetime = 4.0f;
  static constexpr float kLifetime = 7.0f;

  // The door leaves, each with a prepared tween animation.
  std::vector<sky::Ref<sky::GameObject>> Doors;
  // Blocks projectiles until the player has passed.
  sky::Ref<sky::Collider> bulletStopCollider;
  bool hasPassed = false;
  // The holder of the door's environment; its isFirstEnvironment selects the door's lifetime.
  sky::Ref<PatchHolder> _patchHolder;

  void OpenDoor();

  void OnTriggerEnter(sky::Collider* other) override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
