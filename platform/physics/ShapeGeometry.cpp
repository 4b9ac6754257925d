/*
 * Turns shape definitions into world-space shapes and answers the extent queries made on them.
 * FromDef applies position, rotation and scale, then hands over to Box, Sphere or Capsule, which
 * also fill in the bounding box. That bounding box includes the radius, whereas Support and
 * Project describe the bare core, so their users have to account for the radius themselves.
 */
#include "platform/physics/ShapeGeometry.h"

namespace sky {

namespace {

// Leaves room for rounding only: an axis turned by 0.001 degrees already has a side component of
// about 1.7e-5 and fails.
constexpr float kAlignedTolerance = 1e-6f;

// Accepts either sign, so quarter turns pass. The long component alone would be a weak test: a
// unit vector with 1 - 1e-6 there can still lean about 0.0014 sideways, hence the checks on the
// other two.
bool IsUnitAxis(Vector3 v) {
  float ax = Mathf::Abs(v.x), ay = Mathf::Abs(v.y), az = Mathf::Abs(v.z);
  return (ax > 1.0f - kAlignedTolerance && ay < kAlignedTolerance && az < kAlignedTolerance) ||
         (ay > 1.0f - kAlignedTolerance && ax < kAlignedTolerance && az < kAlignedTolerance) ||
         (az > 1.0f - kAlignedTolerance && ax < kAlignedTolerance && ay < kAlignedTolerance);
}

}  // namespace

ShapeGeometry ShapeGeometry::Box(Vector3 center, Quaternion rotation, Vector3 halfExtents) {
  ShapeGeometry g;
  g.type = ShapeType::Box;
  g.center = center;
  g.halfExtents = {Mathf::Abs(halfExtents.x), Mathf::Abs(halfExtents.y), Mathf::Abs(halfExtents.z)};
  Quaternion q = rotation.normalized();
  g.axis[0] = q * Vector3::right();
  g.axis[1] = q * Vector3::up();
  g.axis[2] = q * Vector3::forward();
  g.aligned = IsUnitAxis(g.axis[0]) && IsUnitAxis(g.axis[1]) && IsUnitAxis(g.axis[2]);
  if (g.aligned) {
    // Snap so that tiles placed side by side share exactly the same face planes.
    for (Vector3& a : g.axis) {
      a = {std::round(a.x), std::round(a.y), std::round(a.z)};
    }
  }
  // The reach along each world axis is the sum of what the three box axes add to it. Half extents
  // (1, 1, 1) turned 45 degrees about z reach 0.707 + 0.707 = 1.414 along x and y, and 1 along z.
  Vector3 e;
  for (int r = 0; r < 3; ++r) {
    e[r] = Mathf::Abs(g.axis[0][r]) * g.halfExtents.x + Mathf::Abs(g.axis[1][r]) * g.halfExtents.y +
           Mathf::Abs(g.axis[2][r]) * g.halfExtents.z;
  }
  g.p0 = g.p1 = center;
  g.aabb = {center - e, center + e};
  return g;
}

ShapeGeometry ShapeGeometry::Sphere(Vector3 center, float radius) {
  ShapeGeometry g;
  g.type = ShapeType::Sphere;
  g.center = g.p0 = g.p1 = center;
  g.radius = Mathf::Abs(radius);
  Vector3 r{g.radius, g.radius, g.radius};
  g.aabb = {center - r, center + r};
  return g;
}

ShapeGeometry ShapeGeometry::Capsule(Vector3 p0, Vector3 p1, float radius) {
  ShapeGeometry g;
  g.type = ShapeType::Capsule;
  g.p0 = p0;
  g.p1 = p1;
  g.center = (p0 + p1) * 0.5f;
  g.radius = Mathf::Abs(radius);
  Vector3 r{g.radius, g.radius, g.radius};
  g.aabb = {Vector3::Min(p0, p1) - r, Vector3::Max(p0, p1) + r};
  return g;
}

ShapeGeometry ShapeGeometry::FromDef(const ShapeDef& def, Vector3 position, Quaternion rotation, Vector3 scale) {
  Vector3 absScale{Mathf::Abs(scale.x), Mathf::Abs(scale.y), Mathf::Abs(scale.z)};
  // The offset uses the signed scale, so mirroring moves it to the other side, while sizes use the
  // absolute one. With scale x = -2, an offset of 1 becomes -2 and a width of 1 becomes 2.
  Vector3 center = position + rotation * Vector3::Scale(def.center, scale);
  switch (def.type) {
    case ShapeType::Box:
      return Box(center, rotation, Vector3::Scale(def.size, absScale) * 0.5f);
    case ShapeType::Sphere: {
      // A sphere cannot stretch, so the largest scale wins: radius 0.5 under scale (1, 2, 3)
      // becomes 1.5.
      float s = std::max(absScale.x, std::max(absScale.y, absScale.z));
      return Sphere(center, def.radius * s);
    }
    case ShapeType::Capsule: {
      // Clamped because it indexes the scale and the axis below.
      int dir = Mathf::Clamp(def.direction, 0, 2);
      // The radius follows the larger of the two scales across the axis, the height the scale along it.
      float across = dir == 0 ? std::max(absScale.y, absScale.z)
                              : (dir == 1 ? std::max(absScale.x, absScale.z) : std::max(absScale.x, absScale.y));
      float radius = Mathf::Abs(def.radius) * across;
      float height = Mathf::Abs(def.height) * absScale[dir];
      // The height includes both round ends. Height 2 and radius 0.5 give 0.5, so the segment runs
      // 0.5 each way and the caps fill the rest. When the radius is at least half the height, the
      // segment shrinks to a point and the capsule acts as a sphere.
      float half = std::max(0.0f, height * 0.5f - radius);
      Vector3 localAxis;
      localAxis[dir] = 1.0f;
      Vector3 a = rotation * localAxis;
      return Capsule(center - a * half, center + a * half, radius);
    }
  }
  return Sphere(center, 0.0f);
}

// Ties go to the positive side of a box axis and to p1, so a zero direction still gives a definite
// point.
Vector3 ShapeGeometry::Support(Vector3 dir) const {
  switch (type) {
    case ShapeType::Box: {
      Vector3 p = center;
      for (int i = 0; i < 3; ++i) {
        float s = Vector3::Dot(axis[i], dir) >= 0.0f ? halfExtents[i] : -halfExtents[i];
        p += axis[i] * s;
      }
      return p;
    }
    case ShapeType::Sphere:
      return center;
    case ShapeType::Capsule:
      return Vector3::Dot(p1 - p0, dir) >= 0.0f ? p1 : p0;
  }
  return center;
}

ShapeGeometry ShapeGeometry::Translated(Vector3 d) const {
  ShapeGeometry g = *this;
  g.center += d;
  g.p0 += d;
  g.p1 += d;
  g.aabb = aabb.Translated(d);
  return g;
}

// The axis must have unit length, or the interval is scaled with it. An unrotated box with half
// height 2 centred at y = 5 gives [3, 7] along up. Segment ends come in no set order, hence the
// min and max.
void ShapeGeometry::Project(Vector3 a, float& lo, float& hi) const {
  if (type == ShapeType::Box) {
    float c = Vector3::Dot(center, a);
    float r = halfExtents.x * Mathf::Abs(Vector3::Dot(axis[0], a)) +
              halfExtents.y * Mathf::Abs(Vector3::Dot(axis[1], a)) +
              halfExtents.z * Mathf::Abs(Vector3::Dot(axis[2], a));
    lo = c - r;
    hi = c + r;
    return;
  }
  float d0 = Vector3::Dot(p0, a), d1 = Vector3::Dot(p1, a);
  lo = std::min(d0, d1);
  hi = std::max(d0, d1);
}

}  // namespace sky
