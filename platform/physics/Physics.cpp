/*
 * Forwards static physics calls to the current PhysicsSystem and turns the world's answers into
 * colliders and RaycastHit records. Settings go through System and spatial queries through
 * QuerySystem, which prepares the world first; both can yield null, and each call then does
 * nothing or returns a fixed default. RaycastAll and the overlap and check queries write into
 * scratch lists owned by the system, so two of them must not run on it at the same time.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace sky {

namespace {

// The flag is static and is not reset, so the warning appears once per run of the program even if
// an engine starts and stops again later.
PhysicsSystem* System() {
  PhysicsSystem* s = PhysicsSystem::Get();
  if (s == nullptr) {
    static bool warned = false;
    if (!warned) {
      Log::Warning("Physics: no engine is running; physics calls do nothing");
      warned = true;
    }
  }
  return s;
}

// Spatial queries must fetch the system here and not from System, so that PrepareQuery has run
// before the world is read.
PhysicsSystem* QuerySystem() {
  PhysicsSystem* s = System();
  if (s != nullptr) s->PrepareQuery();
  return s;
}

// Writes every field of the hit, so a reused RaycastHit keeps nothing from an earlier query. If
// the shape has no collider, the three pointers are null while point, normal and distance are
// still valid.
void Fill(PhysicsSystem& s, const ShapeHit& from, RaycastHit& to) {
  to.collider = s.ColliderOf(from.userData);
  to.rigidbody = to.collider != nullptr ? to.collider->attachedRigidbody() : nullptr;
  to.transform = to.collider != nullptr ? to.collider->transform() : nullptr;
  to.point = from.point;
  to.normal = from.normal;
  to.distance = from.distance;
}

// The conversion keeps the bit pattern: AllLayers, -1, becomes 0xFFFFFFFF with all 32 layer bits
// set.
uint32_t Mask(int32_t layerMask) { return static_cast<uint32_t>(layerMask); }

}  // namespace

// With no system the default of 9.81 downwards is returned, even after a set_gravity call, which
// is dropped in that state.
Vector3 Physics::gravity() {
  PhysicsSystem* s = System();
  return s ? s->world().GetGravity() : Vector3{0, -9.81f, 0};
}

void Physics::set_gravity(Vector3 g) {
  if (PhysicsSystem* s = System()) s->world().SetGravity(g);
}

bool Physics::queriesHitTriggers() {
  PhysicsSystem* s = System();
  return s ? s->world().queriesHitTriggers() : true;
}

void Physics::set_queriesHitTriggers(bool value) {
  if (PhysicsSystem* s = System()) s->world().set_queriesHitTriggers(value);
}

// Reads false with no system, unlike queriesHitTriggers, which reads true.
bool Physics::autoSyncTransforms() {
  PhysicsSystem* s = System();
  return s != nullptr && s->autoSyncTransforms();
}

void Physics::set_autoSyncTransforms(bool value) {
  if (PhysicsSystem* s = System()) s->set_autoSyncTransforms(value);
}

void Physics::SyncTransforms() {
  if (PhysicsSystem* s = System()) s->SyncTransforms();
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (PhysicsSystem* s = System()) s->world().IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  PhysicsSystem* s = System();
  return s != nullptr && s->world().GetIgnoreLayerCollision(layer1, layer2);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

// On a miss, or with no system, hit is left as the caller passed it, so read it only after a true
// result.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return false;
  ShapeHit h;
  if (!s->world().Raycast(origin, direction, maxDistance, Mask(layerMask), triggers, h)) return false;
  Fill(*s, h, hit);
  return true;
}

int Physics::RaycastAll(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& hits, float maxDistance,
                        int32_t layerMask, QueryTriggerInteraction triggers) {
  // Cleared before the system check, so the caller sees an empty list even when no engine is
  // running.
  hits.clear();
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return 0;
  s->world().RaycastAll(origin, direction, maxDistance, Mask(layerMask), triggers, s->hitScratch_);
  // Keeps the world's order and adds one entry per shape hit, including a shape whose collider is
  // null.
  for (const ShapeHit& h : s->hitScratch_) {
    RaycastHit out;
    Fill(*s, h, out);
    hits.push_back(out);
  }
  return static_cast<int>(hits.size());
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                      Quaternion orientation, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return false;
  ShapeHit h;
  if (!s->world().BoxCast(center, halfExtents, direction, orientation, maxDistance, Mask(layerMask), triggers, h))
    return false;
  // Reached only on a hit, so a failed cast leaves the caller's record unchanged, as in Raycast.
  Fill(*s, h, hit);
  return true;
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation,
                      float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return BoxCast(center, halfExtents, direction, hit, orientation, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return false;
  ShapeHit h;
  if (!s->world().SphereCast(origin, radius, direction, maxDistance, Mask(layerMask), triggers, h)) return false;
  Fill(*s, h, hit);
  return true;
}

int Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results, int32_t layerMask,
                           QueryTriggerInteraction triggers) {
  results.clear();
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return 0;
  s->world().OverlapSphere(center, radius, Mask(layerMask), triggers, s->overlapScratch_);
  for (ShapeId id : s->overlapScratch_) {
    // Shapes without a collider are skipped, so the count returned can be smaller than the number
    // of shapes the world found.
    if (Collider* c = s->ColliderOf(id)) results.push_back(c);
  }
  return static_cast<int>(results.size());
}

int Physics::OverlapBox(Vector3 center, Vector3 halfExtents, std::vector<Collider*>& results,
                        Quaternion orientation, int32_t layerMask, QueryTriggerInteraction triggers) {
  results.clear();
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return 0;
  // Shares overlapScratch_ with the sphere queries; the ids are turned into colliders before
  // returning, so nothing refers to the list afterwards.
  s->world().OverlapBox(center, halfExtents, orientation, Mask(layerMask), triggers, s->overlapScratch_);
  for (ShapeId id : s->overlapScratch_) {
    if (Collider* c = s->ColliderOf(id)) results.push_back(c);
  }
  return static_cast<int>(results.size());
}

bool Physics::CheckSphere(Vector3 center, float radius, int32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsSystem* s = QuerySystem();
  if (s == nullptr) return false;
  // Uses the world's own count without looking up colliders, so a shape that OverlapSphere would
  // skip still counts here. The default masks differ too: this one leaves out IgnoreRaycastLayer,
  // while OverlapSphere takes all layers.
  return s->world().OverlapSphere(center, radius, Mask(layerMask), triggers, s->overlapScratch_) > 0;
}

}  // namespace sky
