// The corridor scene as engine objects: box colliders, trigger gates with a behaviour that counts the player
// passing, and a player with a rigid body and a capsule, steered in FixedUpdate. Measures the component layer:
// syncing transforms into the world, the step, writing back and delivering calls.
#pragma once

#include <memory>

#include "bench/physics/CorridorScene.h"
#include "platform/core/Engine.h"

namespace sky::bench {

class EngineCorridor {
 public:
  explicit EngineCorridor(const CorridorScene& scene);
  ~EngineCorridor();

  // One frame holding exactly one fixed step.
  void Frame();
  int gatesEntered() const;

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace sky::bench
