// Queries against the world: rays, sweeps and overlaps, through the broadphase and the exact shapes.
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/physics/FiniteCheck.h"
#include "platform/physics/Narrowphase.h"

namespace sky {

namespace {

// Far enough for any corridor; keeps an infinite ray's arithmetic finite.
constexpr float kMaxQueryDistance = 1e6f;

}  // namespace

// Each layer is one bit of the mask, so layer 3 needs the bit worth 8. Triggers count only when
// the caller asks for them.
bool PhysicsWorld::QueryAccepts(const Shape& s, uint32_t layerMask, bool hitTriggers) const {
  if ((layerMask & (1u << s.def.layer)) == 0) return false;
  return hitTriggers || !s.def.isTrigger;
}

// Finds the nearest hit, with distances measured along the normalized direction. The hit is
// written only when something is found, so a false result leaves the caller's struct as it was.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers, ShapeHit& hit) {
  float len = direction.magnitude();
  // The negated comparison also refuses a NaN distance, while infinity passes and is capped below.
  // A direction too short to normalize is refused before the division.
  if (len < 1e-9f || !Finite(origin) || !Finite(direction) || !(maxDistance >= 0.0f)) return false;
  Vector3 dir = direction / len;
  float maxT = std::min(maxDistance, kMaxQueryDistance);
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  bool found = false;
  int32_t bestShape = -1;
  // The callback returns how far the ray still has to reach. After a hit at 4 on a ray of 10 it
  // returns 4, so the broadphase can leave out what lies beyond.
  broadphase_.QueryRay(origin, dir, maxT, Vector3::zero(), [&](int32_t c, const Aabb&, const ZBroadphase::SlabHit& slab) {
    const Shape& s = shapes_[c];
    if (!QueryAccepts(s, layerMask, hitTriggers)) return maxT;
    float t;
    Vector3 n;
    if (s.geom.type == ShapeType::Box && s.geom.aligned) {
      // The box is its own bounds: the slab test that found it is already the exact answer.
      if (slab.axis < 0) return maxT;  // starts inside
      t = slab.t;
      n = Vector3::zero();
      // Only the axis of the face that was hit is set, which gives a unit normal along a world
      // axis.
      n[slab.axis] = slab.sign;
    } else if (!RayShape(s.geom, origin, dir, maxT, t, n)) {
      return maxT;
    }
    // Equal distances go to the lower shape index, so the answer does not depend on the order the
    // broadphase visits shapes.
    if (!found || t < maxT || (t == maxT && c < bestShape)) {
      found = true;
      bestShape = c;
      maxT = t;
      hit.shape = {c, s.generation};
      hit.userData = s.def.userData;
      hit.distance = t;
      hit.normal = n;
      hit.point = origin + dir * t;
    }
    return maxT;
  });
  return found;
}

// Collects every accepted shape along the ray and returns how many there are. The list is cleared
// before the checks, so refused input leaves it empty.
int PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                             QueryTriggerInteraction triggers, std::vector<ShapeHit>& hits) {
  hits.clear();
  float len = direction.magnitude();
  if (len < 1e-9f || !Finite(origin) || !Finite(direction) || !(maxDistance >= 0.0f)) return 0;
  Vector3 dir = direction / len;
  const float maxT = std::min(maxDistance, kMaxQueryDistance);
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  // The reach stays at its full length here, because shortening it after a hit would lose the
  // shapes behind.
  broadphase_.QueryRay(origin, dir, maxT, Vector3::zero(), [&](int32_t c, const Aabb&, const ZBroadphase::SlabHit&) {
    const Shape& s = shapes_[c];
    float t;
    Vector3 n;
    if (QueryAccepts(s, layerMask, hitTriggers) && RayShape(s.geom, origin, dir, maxT, t, n))
      hits.push_back({{c, s.generation}, s.def.userData, origin + dir * t, n, t});
    return maxT;
  });
  // Nearest first, and by shape index at equal distance, so the order is repeatable.
  std::sort(hits.begin(), hits.end(), [](const ShapeHit& a, const ShapeHit& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.shape.index < b.shape.index);
  });
  return (int)hits.size();
}

// Shared by the box and sphere casts. The broadphase treats the moving shape as a ray from the
// center of its bounds, and each candidate is then tested exactly.
bool PhysicsWorld::CastQuery(const ShapeGeometry& cast, Vector3 direction, float maxDistance, uint32_t layerMask,
                             QueryTriggerInteraction triggers, ShapeHit& hit) {
  float len = direction.magnitude();
  if (len < 1e-9f || !Finite(direction) || !Finite(cast.center) || !(maxDistance >= 0.0f)) return false;
  Vector3 dir = direction / len;
  float maxT = std::min(maxDistance, kMaxQueryDistance);
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  bool found = false;
  int32_t bestShape = -1;
  const Vector3 origin = cast.aabb.Center();
  // Growing targets by the cast's half size turns the sweep into a ray. With a half size of 0.5, a
  // target from x = 4 to 6 becomes 3.5 to 6.5, and a ray from 0 meets it at 3.5, just where the
  // faces touch.
  const Vector3 inflate = cast.aabb.Extents();
  const bool boxCast = cast.type == ShapeType::Box && cast.aligned;
  broadphase_.QueryRay(origin, dir, maxT, inflate, [&](int32_t c, const Aabb& grown, const ZBroadphase::SlabHit&) {
    const Shape& s = shapes_[c];
    if (!QueryAccepts(s, layerMask, hitTriggers)) return maxT;
    float t;
    Vector3 n, p;
    // A cast that starts in contact hits at distance 0. There is no travel to take a normal or
    // point from, so the normal faces back along the cast and the point is the cast's own center.
    if (ShapeDistance(cast, s.geom).distance <= 0.0f) {
      t = 0.0f;
      n = -dir;
      p = cast.center;
    } else if (boxCast && s.geom.type == ShapeType::Box && s.geom.aligned) {
      // Two boxes square to the world: the cast is a ray against the target grown by the cast's half size.
      ShapeGeometry g = ShapeGeometry::Box(grown.Center(), Quaternion::identity(), grown.Extents());
      if (!RayShape(g, origin, dir, maxT, t, n)) return maxT;
      Vector3 at = origin + dir * t;
      // Clamping the cast's center to the target gives the target's nearest point. A center at
      // (3.5, 0, 0) against a box from x = 4 to 6 around the x axis gives (4, 0, 0).
      p = Vector3::Max(s.geom.aabb.min, Vector3::Min(s.geom.aabb.max, at));
    } else {
      CastResult r;
      if (!CastShape(cast, dir * maxT, s.geom, 0.0f, 1.0f, r)) return maxT;
      // The fraction refers to the motion just passed in, so it must be scaled by maxT before a
      // nearer hit shortens it. With maxT at 8, a fraction of 0.25 is a distance of 2.
      t = r.fraction * maxT;
      n = r.normal;
      p = r.point;
    }
    // The same tie rule as in Raycast: the lower index wins.
    if (!found || t < maxT || (t == maxT && c < bestShape)) {
      found = true;
      bestShape = c;
      maxT = t;
      hit.shape = {c, s.generation};
      hit.userData = s.def.userData;
      hit.distance = t;
      hit.normal = n;
      hit.point = p;
    }
    return maxT;
  });
  return found;
}

bool PhysicsWorld::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation,
                           float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers, ShapeHit& hit) {
  // The half extents and orientation are checked here because CastQuery only looks at the finished
  // geometry's center and the direction.
  if (!Finite(halfExtents) || !Finite(orientation)) return false;
  return CastQuery(ShapeGeometry::Box(center, orientation, halfExtents), direction, maxDistance, layerMask, triggers,
                   hit);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                              uint32_t layerMask, QueryTriggerInteraction triggers, ShapeHit& hit) {
  // The center is checked later by CastQuery, but the radius is not, so it is tested here.
  if (!Finite(radius)) return false;
  return CastQuery(ShapeGeometry::Sphere(origin, radius), direction, maxDistance, layerMask, triggers, hit);
}

// Replaces the contents of out and returns the count. A center that is not finite gives an empty
// list.
int PhysicsWorld::OverlapQuery(const ShapeGeometry& volume, uint32_t layerMask, QueryTriggerInteraction triggers,
                               std::vector<ShapeId>& out) {
  out.clear();
  if (!Finite(volume.center)) return 0;
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  // The broadphase offers shapes by their boxes, and the exact distance then decides. A distance
  // of exactly 0 counts, so shapes that only touch are reported.
  broadphase_.Query(volume.aabb, true, [&](int32_t c) {
    const Shape& s = shapes_[c];
    if (QueryAccepts(s, layerMask, hitTriggers) && ShapeDistance(volume, s.geom).distance <= 0.0f)
      out.push_back({c, s.generation});
  });
  // Sorted by index so the result does not depend on the broadphase's own order.
  std::sort(out.begin(), out.end(), [](ShapeId a, ShapeId b) { return a.index < b.index; });
  return (int)out.size();
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggerInteraction triggers,
                                std::vector<ShapeId>& out) {
  return OverlapQuery(ShapeGeometry::Sphere(center, radius), layerMask, triggers, out);
}

int PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, uint32_t layerMask,
                             QueryTriggerInteraction triggers, std::vector<ShapeId>& out) {
  return OverlapQuery(ShapeGeometry::Box(center, orientation, halfExtents), layerMask, triggers, out);
}

}  // namespace sky
