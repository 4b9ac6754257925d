// A shape placed in the world, in the form the collision routines want: a convex core (a point, a segment or a
// box) grown by a radius. Spheres are points with a radius, capsules are segments with a radius, boxes have none.
#pragma once

#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace sky {

struct Aabb {
  Vector3 min;
  Vector3 max;

  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  bool Contains(Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  Aabb Union(const Aabb& o) const { return {Vector3::Min(min, o.min), Vector3::Max(max, o.max)}; }
  Aabb Expanded(float margin) const {
    Vector3 m{margin, margin, margin};
    return {min - m, max + m};
  }
  Aabb Expanded(Vector3 extents) const { return {min - extents, max + extents}; }
  Aabb Translated(Vector3 d) const { return {min + d, max + d}; }
  // The box swept along d.
  Aabb Swept(Vector3 d) const { return {Vector3::Min(min, min + d), Vector3::Max(max, max + d)}; }
  Vector3 Center() const { return (min + max) * 0.5f; }
  Vector3 Extents() const { return (max - min) * 0.5f; }
};

struct ShapeGeometry {
  ShapeType type = ShapeType::Box;
  Vector3 center;                       // box and sphere centre, capsule midpoint
  Vector3 axis[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};  // box axes, unit length
  Vector3 halfExtents;                  // box
  Vector3 p0, p1;                       // segment ends (equal to the centre for a sphere)
  float radius = 0.0f;                  // sphere and capsule
  bool aligned = true;                  // a box whose faces are parallel to the world planes: its AABB is exact
  Aabb aabb;

  static ShapeGeometry Box(Vector3 center, Quaternion rotation, Vector3 halfExtents);
  static ShapeGeometry Sphere(Vector3 center, float radius);
  static ShapeGeometry Capsule(Vector3 p0, Vector3 p1, float radius);

  // The shape of a definition placed at a world pose (the pose of the shape's frame, scale included).
  static ShapeGeometry FromDef(const ShapeDef& def, Vector3 position, Quaternion rotation, Vector3 scale);

  // The farthest point of the core along dir (not normalised; zero gives any point of the core).
  Vector3 Support(Vector3 dir) const;
  // The same shape moved by d.
  ShapeGeometry Translated(Vector3 d) const;
  // The core's extent along a unit axis, without the radius: [lo, hi].
  void Project(Vector3 axisDir, float& lo, float& hi) const;
  // Box faces are in the core; for a point or a segment the core has no volume.
  bool HasVolumeCore() const { return type == ShapeType::Box; }
};

}  // namespace sky
