// The corridor scene in our physics world.
#pragma once

#include <vector>

#include "bench/physics/CorridorScene.h"
#include "platform/physics/PhysicsWorld.h"

namespace sky::bench {

class SkyCorridor {
 public:
  explicit SkyCorridor(const CorridorScene& scene);

  void Step();
  // Counts hits; writes each query's hit distance (or -1) when `distances` is given.
  // Queries aimed from `anchor` (normally the capsule's position).
  int Rays(Vector3 anchor, std::vector<float>* distances = nullptr);
  int BoxCasts(Vector3 anchor, std::vector<float>* distances = nullptr);
  Vector3 capsulePosition() const { return world_.GetPosition(capsule_); }
  int gatesEntered() const { return gatesEntered_; }
  int64_t steps() const { return steps_; }
  PhysicsWorld& world() { return world_; }

 private:
  const CorridorScene& scene_;
  PhysicsWorld world_;
  BodyId capsule_;
  ShapeId capsuleShape_;
  int gatesEntered_ = 0;
  int64_t steps_ = 0;
};

}  // namespace sky::bench
