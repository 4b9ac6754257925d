// Exact tests between two placed shapes: distance (negative when they overlap), overlap of a swept shape,
// ray casts, and shape casts by conservative advancement.
#pragma once

#include "platform/core/Math.h"
#include "platform/physics/ShapeGeometry.h"

namespace sky {

struct DistanceResult {
  float distance = 0.0f;  // between the surfaces; negative is the depth of overlap
  Vector3 normal;         // unit, from B towards A: moving A along it separates them
  Vector3 pointA;         // on A's surface
  Vector3 pointB;         // on B's surface
};

DistanceResult ShapeDistance(const ShapeGeometry& a, const ShapeGeometry& b);

// Whether A, swept from where it is along `trailA`, touches B.
bool ShapesOverlap(const ShapeGeometry& a, Vector3 trailA, const ShapeGeometry& b);

// A ray from outside the shape; a ray that starts inside reports nothing. `dir` is unit length.
bool RayShape(const ShapeGeometry& g, Vector3 origin, Vector3 dir, float maxDistance, float& distance,
              Vector3& normal);

struct CastResult {
  float fraction = 0.0f;  // of the translation at which A comes within the target separation of B
  Vector3 normal;         // from B towards A
  Vector3 point;          // on B's surface
};

// Moves A along `translation` until it comes within `targetSeparation` of B. A pair already within the target
// reports a hit at fraction 0 only while A moves towards B; moving away or along it is free.
bool CastShape(const ShapeGeometry& a, Vector3 translation, const ShapeGeometry& b, float targetSeparation,
               float maxFraction, CastResult& out);

// Closest points of two segments (either may be a single point): parameters s on p and t on q.
void ClosestSegmentSegment(Vector3 p0, Vector3 p1, Vector3 q0, Vector3 q1, float& s, float& t, Vector3& cp,
                           Vector3& cq);

}  // namespace sky
