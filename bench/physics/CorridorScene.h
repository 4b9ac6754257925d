// The benchmark scene, described once and built in both engines: a corridor of tiled boxes with thin trigger
// gates, a capsule flying down it, and the rays and box casts asked each step.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace sky::bench {

struct SceneBox {
  Vector3 center;
  Vector3 halfExtents;
  bool trigger = false;
};

struct SceneQuery {
  Vector3 offset;     // from the capsule's position
  Vector3 direction;  // unit
  float length = 0.0f;
};

struct CorridorScene {
  static constexpr float kDt = 0.02f;
  static constexpr float kSpeed = 20.0f;
  static constexpr float kCapsuleRadius = 0.5f;
  static constexpr float kCapsuleHeight = 2.0f;  // end to end
  static constexpr float kLapStart = 5.0f;

  std::vector<SceneBox> boxes;  // solids first, then triggers
  int solidCount = 0;
  float lapEnd = 0.0f;
  Vector3 capsuleStart;
  std::vector<SceneQuery> rays;
  std::vector<SceneQuery> boxCasts;
  Vector3 castHalfExtents{0.25f, 0.25f, 0.25f};

  // 2000 boxes (floor, ceiling and both walls in 1 m tiles), 50 gates, 100 rays and 100 casts.
  static CorridorScene Make();
  // Where a query starts: the capsule's position plus the query's offset, kept `margin` inside the corridor so
  // no query starts within a wall (the two engines answer those differently by design).
  static Vector3 Origin(Vector3 capsule, Vector3 offset, float margin);
  // The sideways speed the capsule is steered with at a step, the same in both engines.
  static float SteerAt(int64_t step);
};

}  // namespace sky::bench
