// Closest points between two convex cores by the Gilbert-Johnson-Keerthi method. Each side may be swept: the
// core grown along a trail segment, which is how a moving shape is tested against everything it passed.
#pragma once

#include "platform/core/Math.h"
#include "platform/physics/ShapeGeometry.h"

namespace sky {

struct GjkProxy {
  const ShapeGeometry* shape = nullptr;
  Vector3 trail;  // the core is swept from where it is along this vector

  Vector3 Support(Vector3 dir) const {
    Vector3 p = shape->Support(dir);
    return Vector3::Dot(trail, dir) > 0.0f ? p + trail : p;
  }
};

struct GjkOutput {
  Vector3 pointA;  // closest point of A's core
  Vector3 pointB;  // closest point of B's core
  Vector3 separation;  // pointA - pointB, kept exact where the two points alone would round far from the origin
  float distance = 0.0f;
  bool overlap = false;  // the cores intersect; the points are then meaningless
  int iterations = 0;
};

GjkOutput Gjk(const GjkProxy& a, const GjkProxy& b);

}  // namespace sky
