// The step: kinematic and dynamic bodies move, slide along what they hit, and push apart dynamic pairs.
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/FiniteCheck.h"
#include "platform/physics/Narrowphase.h"

namespace sky {

namespace {

// A moving body counts a hit once it would come this far inside its skin; shapes it only grazes at the skin
// do not stop it.
constexpr float kSlideSlop = 0.002f;
// Bodies found this far inside their skin are pushed back out to it: by something that moved into them, or
// left short of the skin on one surface after stopping at another. A body at rest is then always further from
// every surface than the hit threshold plus the cast tolerance, so the edges of neighbouring tiles it slides
// past can never count as hits. The deepest surface goes first, and at a seam that is the face the tiles share.
constexpr float kRestSlop = 0.001f;
constexpr int kMaxSweepCandidates = 16;
constexpr int kMaxSlideIterations = 5;
constexpr int kMaxDepenetrationIterations = 4;

Vector3 ClipAgainst(Vector3 v, Vector3 n) {
  float d = Vector3::Dot(v, n);
  return d < 0.0f ? v - n * d : v;
}

Vector3 FreezeAxes(Vector3 v, RigidbodyConstraints c, RigidbodyConstraints fx, RigidbodyConstraints fy,
                   RigidbodyConstraints fz) {
  if (HasAny(c, fx)) v.x = 0.0f;
  if (HasAny(c, fy)) v.y = 0.0f;
  if (HasAny(c, fz)) v.z = 0.0f;
  return v;
}

Vector3 FreezePositionAxes(Vector3 v, RigidbodyConstraints c) {
  return FreezeAxes(v, c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                    RigidbodyConstraints::FreezePositionZ);
}

Vector3 FreezeRotationAxes(Vector3 v, RigidbodyConstraints c) {
  return FreezeAxes(v, c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                    RigidbodyConstraints::FreezeRotationZ);
}

Quaternion Integrate(Quaternion q, Vector3 w, float dt) {
  Quaternion spin{w.x * 0.5f * dt, w.y * 0.5f * dt, w.z * 0.5f * dt, 0.0f};
  Quaternion d = spin * q;
  return Quaternion{q.x + d.x, q.y + d.y, q.z + d.z, q.w + d.w}.normalized();
}

}  // namespace

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0.0f) || !Finite(dt)) {
    if (!warnedBadStep_) {
      Log::Warning(fmt::format("Physics: a step of {} s was skipped; steps must be positive", dt));
      warnedBadStep_ = true;
    }
    events_.clear();
    return;
  }
  EnsureSorted();
  for (Shape& s : shapes_) {
    if (!s.alive || s.body < 0) continue;
    s.startCenter = s.geom.center;
  }
  for (int32_t i = 0; i < (int32_t)bodies_.size(); ++i) {
    const Body& b = bodies_[i];
    if (b.alive && b.enabled && b.type == BodyType::Kinematic) StepKinematic(i, dt);
  }
  for (int32_t i = 0; i < (int32_t)bodies_.size(); ++i) {
    const Body& b = bodies_[i];
    if (b.alive && b.enabled && b.type == BodyType::Dynamic) StepDynamic(i, dt);
  }
  SolveDynamicPairs();
  for (int32_t i = 0; i < (int32_t)shapes_.size(); ++i) {
    Shape& s = shapes_[i];
    if (!s.alive || s.body < 0) continue;
    s.sweep = s.geom.center - s.startCenter;
    SyncProxy(i);
  }
  FindPairs();
  EmitEvents();
}

void PhysicsWorld::StepKinematic(int32_t index, float dt) {
  Body& b = bodies_[index];
  Vector3 start = b.position;
  bool moved = false;
  if (b.hasMovePosition) {
    b.position = b.targetPosition;
    moved = true;
  }
  if (b.hasMoveRotation) {
    b.rotation = b.targetRotation;
    moved = true;
  }
  b.hasMovePosition = b.hasMoveRotation = false;
  b.accel = b.velocityDelta = Vector3::zero();
  b.stepVelocity = (b.position - start) / dt;
  b.impactVelocity = b.stepVelocity;
  if (moved) RefreshBodyShapes(index);
}

void PhysicsWorld::StepDynamic(int32_t index, float dt) {
  Body& b = bodies_[index];
  Vector3 start = b.position;
  Vector3 accel = b.accel;
  if (b.useGravity) accel += gravity_;
  b.velocity += accel * dt + b.velocityDelta;
  b.accel = b.velocityDelta = Vector3::zero();
  if (b.drag > 0.0f) b.velocity *= 1.0f / (1.0f + b.drag * dt);
  if (b.axisDrag.x > 0.0f) b.velocity.x *= 1.0f / (1.0f + b.axisDrag.x * dt);
  if (b.axisDrag.y > 0.0f) b.velocity.y *= 1.0f / (1.0f + b.axisDrag.y * dt);
  if (b.axisDrag.z > 0.0f) b.velocity.z *= 1.0f / (1.0f + b.axisDrag.z * dt);
  if (b.angularDrag > 0.0f) b.angularVelocity *= 1.0f / (1.0f + b.angularDrag * dt);
  b.velocity = FreezePositionAxes(b.velocity, b.constraints);
  b.angularVelocity = FreezeRotationAxes(b.angularVelocity, b.constraints);
  b.impactVelocity = b.velocity;

  Vector3 displacement = b.hasMovePosition ? b.targetPosition - b.position : b.velocity * dt;
  displacement = FreezePositionAxes(displacement, b.constraints);
  b.hasMovePosition = false;

  bool solid = false;
  for (int32_t s = b.firstShape; s >= 0; s = shapes_[s].nextInBody) {
    if (ShapeActive(shapes_[s]) && !shapes_[s].def.isTrigger) solid = true;
  }
  if (solid)
    MoveAndSlide(index, displacement);
  else
    bodies_[index].position += displacement;

  Body& body = bodies_[index];
  if (body.hasMoveRotation) {
    body.rotation = body.targetRotation;
    body.hasMoveRotation = false;
  } else if (body.angularVelocity.sqrMagnitude() > 0.0f) {
    body.rotation = Integrate(body.rotation, body.angularVelocity, dt);
  }
  RefreshBodyShapes(index);
  if (solid) Depenetrate(index);
  bodies_[index].stepVelocity = (bodies_[index].position - start) / dt;
}

void PhysicsWorld::MoveAndSlide(int32_t index, Vector3 displacement) {
  Vector3 offset;
  Vector3 remaining = displacement;
  Vector3 planes[kMaxSlideIterations];
  int planeCount = 0;
  for (int iter = 0; iter < kMaxSlideIterations; ++iter) {
    if (remaining.sqrMagnitude() < 1e-14f) break;
    SweepHit hit;
    if (!SweepSolids(index, offset, remaining, hit)) {
      offset += remaining;
      break;
    }
    offset += remaining * hit.fraction;
    remaining *= 1.0f - hit.fraction;
    Vector3 n = hit.normal;
    Body& b = bodies_[index];
    // Against a moving kinematic shape, only the speed relative to it is taken away.
    Vector3 surface = ShapeVelocity(shapes_[hit.shape]);
    b.velocity = ClipAgainst(b.velocity - surface, n) + surface;
    remaining = ClipAgainst(remaining, n);
    for (int p = 0; p < planeCount; ++p) {
      // Pressed into a crease between two planes: slide along their common line, or stop in a corner.
      if (Vector3::Dot(remaining, planes[p]) < 0.0f || Vector3::Dot(b.velocity - surface, planes[p]) < 0.0f) {
        Vector3 crease = Vector3::Cross(planes[p], n);
        if (crease.sqrMagnitude() < 1e-10f) {
          remaining = Vector3::zero();
        } else {
          crease = crease.normalized();
          remaining = crease * Vector3::Dot(remaining, crease);
          b.velocity = crease * Vector3::Dot(b.velocity - surface, crease) + surface;
        }
      }
    }
    if (planeCount < kMaxSlideIterations) planes[planeCount++] = n;
    // Stopping at one surface can leave the body short of its skin on another (the floor, after meeting a
    // wall on the way down). Restore those gaps before sliding on, so no neighbouring tile edge is grazed
    // inside the hit threshold.
    DeepContact deep;
    if (DeepestContact(index, offset, kSkin - kRestSlop, deep)) {
      offset += deep.normal * (kSkin - deep.distance);
      Vector3 deepSurface = ShapeVelocity(shapes_[deep.shape]);
      b.velocity = ClipAgainst(b.velocity - deepSurface, deep.normal) + deepSurface;
      remaining = ClipAgainst(remaining, deep.normal);
    }
  }
  bodies_[index].position += offset;
}

bool PhysicsWorld::SweepSolids(int32_t index, Vector3 offset, Vector3 translation, SweepHit& hit) {
  // A hit is a shape the body would come closer to than its skin less a slop. Shapes grazed at the skin (the
  // next tile's edge while sliding over a floor) never get that close, so they do not count.
  constexpr float kDetect = kSkin - kSlideSlop;
  struct Candidate {
    int32_t mover;
    int32_t shape;
    float fraction;
  };
  Candidate hits[kMaxSweepCandidates];
  int hitCount = 0;
  float first = 1.0f;
  bool found = false;
  for (int32_t s = bodies_[index].firstShape; s >= 0; s = shapes_[s].nextInBody) {
    const Shape& sh = shapes_[s];
    if (!ShapeActive(sh) || sh.def.isTrigger) continue;
    ShapeGeometry g = sh.geom.Translated(offset);
    Aabb box = g.aabb.Swept(translation).Expanded(kSkin + kContactOffset);
    broadphase_.Query(box, true, [&](int32_t c) {
      const Shape& ch = shapes_[c];
      if (ch.def.isTrigger || ch.body == index) return;
      if (ch.body >= 0 && bodies_[ch.body].type == BodyType::Dynamic) return;
      if (!LayersCollide(sh.def.layer, ch.def.layer)) return;
      CastResult r;
      if (!CastShape(g, translation, ch.geom, kDetect, 1.0f, r)) return;
      if (r.fraction < first) first = r.fraction;
      found = true;
      if (hitCount < kMaxSweepCandidates) {
        hits[hitCount++] = {s, c, r.fraction};
        return;
      }
      // Full: keep the earliest, which are the ones that can be nearest when the first hit happens.
      int latest = 0;
      for (int i = 1; i < hitCount; ++i) {
        if (hits[i].fraction > hits[latest].fraction) latest = i;
      }
      if (r.fraction < hits[latest].fraction) hits[latest] = {s, c, r.fraction};
    });
  }
  if (!found) return false;
  // Hits within the cast tolerance of each other are simultaneous; the surface nearest at the first of them
  // gives the normal. Where tiles meet, that is the face they share, not the edge of the next one.
  float nearest = Mathf::Infinity;
  for (int i = 0; i < hitCount; ++i) {
    ShapeGeometry g = shapes_[hits[i].mover].geom.Translated(offset + translation * first);
    DistanceResult d = ShapeDistance(g, shapes_[hits[i].shape].geom);
    if (d.distance < nearest || (d.distance == nearest && hits[i].shape < hit.shape)) {
      nearest = d.distance;
      hit.normal = d.normal;
      hit.shape = hits[i].shape;
    }
  }
  // Back off along the path to the skin, so the next step starts from a clean gap.
  float closing = -Vector3::Dot(translation, hit.normal);
  float backOff = closing > 1e-9f ? (kSkin - nearest) / closing : 0.0f;
  hit.fraction = Mathf::Clamp(first - backOff, 0.0f, first);
  return true;
}

bool PhysicsWorld::DeepestContact(int32_t index, Vector3 offset, float below, DeepContact& out) {
  out.distance = below;
  out.shape = -1;
  for (int32_t s = bodies_[index].firstShape; s >= 0; s = shapes_[s].nextInBody) {
    const Shape& sh = shapes_[s];
    if (!ShapeActive(sh) || sh.def.isTrigger) continue;
    ShapeGeometry g = sh.geom.Translated(offset);
    broadphase_.Query(g.aabb.Expanded(kSkin), true, [&](int32_t c) {
      const Shape& ch = shapes_[c];
      if (ch.def.isTrigger || ch.body == index) return;
      if (ch.body >= 0 && bodies_[ch.body].type == BodyType::Dynamic) return;
      if (!LayersCollide(sh.def.layer, ch.def.layer)) return;
      DistanceResult d = ShapeDistance(g, ch.geom);
      if (d.distance < out.distance || (d.distance == out.distance && out.shape >= 0 && c < out.shape)) {
        out.distance = d.distance;
        out.normal = d.normal;
        out.shape = c;
      }
    });
  }
  return out.shape >= 0;
}

void PhysicsWorld::Depenetrate(int32_t index) {
  for (int iter = 0; iter < kMaxDepenetrationIterations; ++iter) {
    DeepContact deep;
    if (!DeepestContact(index, Vector3::zero(), kSkin - kRestSlop, deep)) return;
    Body& b = bodies_[index];
    b.position += deep.normal * (kSkin - deep.distance);
    Vector3 surface = ShapeVelocity(shapes_[deep.shape]);
    b.velocity = ClipAgainst(b.velocity - surface, deep.normal) + surface;
    RefreshBodyShapes(index);
  }
}

void PhysicsWorld::SolveDynamicPairs() {
  const std::vector<ZBroadphase::Entry>& moving = broadphase_.moving();
  for (size_t m = 0; m < moving.size(); ++m) {
    const int32_t s = moving[m].shape;
    const Shape& sh = shapes_[s];
    if (sh.def.isTrigger || bodies_[sh.body].type != BodyType::Dynamic) continue;
    broadphase_.Query(sh.geom.aabb, true, [&](int32_t c) {
      const Shape& ch = shapes_[c];
      if (c <= s || ch.body < 0 || ch.body == sh.body || ch.def.isTrigger) return;
      if (bodies_[ch.body].type != BodyType::Dynamic) return;
      if (!LayersCollide(sh.def.layer, ch.def.layer)) return;
      DistanceResult d = ShapeDistance(sh.geom, ch.geom);
      if (d.distance >= 0.0f) return;
      Body& a = bodies_[sh.body];
      Body& b = bodies_[ch.body];
      float total = a.invMass + b.invMass;
      float depth = -d.distance;
      a.position += d.normal * (depth * a.invMass / total);
      b.position -= d.normal * (depth * b.invMass / total);
      // Inelastic: the two stop closing along the normal, sharing the change by mass.
      float closing = Vector3::Dot(a.velocity - b.velocity, d.normal);
      if (closing < 0.0f) {
        float impulse = -closing / total;
        a.velocity += d.normal * (impulse * a.invMass);
        b.velocity -= d.normal * (impulse * b.invMass);
      }
      RefreshBodyShapes(sh.body);
      RefreshBodyShapes(ch.body);
    });
  }
}

}  // namespace sky
