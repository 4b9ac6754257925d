// The world as a whole: its layer settings and the state hash of the determinism tests. Bodies, shapes, contacts,
// the solver and the queries each have a file of their own (PhysicsWorld*.cpp).
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include <cstring>

#include "platform/core/Log.h"
#include "platform/physics/FiniteCheck.h"

namespace sky {

namespace {

template <class T>
void HashBytes(uint64_t& h, const T& value) {
  // Hashes the object's raw bytes, so 0.0 and -0.0 give different results. Padding in T would be
  // hashed too, so pass plain numbers.
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
}

void HashVector(uint64_t& h, Vector3 v) {
  HashBytes(h, v.x);
  HashBytes(h, v.y);
  HashBytes(h, v.z);
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
  for (uint32_t& m : layerMasks_) m = kAllLayers;
}

// ---- settings ---------------------------------------------------------------------------------------------

void PhysicsWorld::IgnoreLayerCollision(int32_t a, int32_t b, bool ignore) {
  // A bad index is refused here because the shifts below are only defined for 0 to 31.
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::Warning(fmt::format("Physics: layers {} and {} are not both between 0 and 31", a, b));
    return;
  }
  // Both rows change together to keep the matrix symmetric: ignoring 3 and 5 clears bit 5 of row 3
  // and bit 3 of row 5.
  if (ignore) {
    layerMasks_[a] &= ~(1u << b);
    layerMasks_[b] &= ~(1u << a);
  } else {
    layerMasks_[a] |= 1u << b;
    layerMasks_[b] |= 1u << a;
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int32_t a, int32_t b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (layerMasks_[a] & (1u << b)) == 0;
}

// Unlike the getter above, this checks no range: both layers must already be 0 to 31.
bool PhysicsWorld::LayersCollide(int32_t a, int32_t b) const { return (layerMasks_[a] & (1u << b)) != 0; }

// ---- origin -----------------------------------------------------------------------------------------------

void PhysicsWorld::ShiftOrigin(Vector3 delta) {
  // Refused before anything changes, since one NaN would spread into every position.
  if (!Finite(delta)) {
    Log::Warning("Physics: ignored a shift of the origin that is not finite");
    return;
  }
  for (Body& b : bodies_) {
    if (!b.alive) continue;
    b.position += delta;
    // The target moves too, or a pending move would cover the shift as well.
    b.targetPosition += delta;
  }
  for (int32_t i = 0; i < (int32_t)shapes_.size(); ++i) {
    Shape& s = shapes_[i];
    if (!s.alive) continue;
    // A shape on a body keeps its relative pose; its body has already moved, so adding delta here
    // would count it twice.
    if (s.body < 0) s.def.position += delta;
    s.startCenter += delta;
    RefreshShape(i);
  }
  // Only points move: normals, separations and relative velocities do not depend on the origin.
  for (Pair& p : pairs_) p.point += delta;
  for (ContactEvent& e : events_) e.point += delta;
  for (ContactEvent& e : pendingExits_) e.point += delta;
  for (ContactEvent& e : enters_) e.point += delta;
  EnsureSorted();
}

// ---- inspection -------------------------------------------------------------------------------------------

uint64_t PhysicsWorld::StateHash() const {
  uint64_t h = 14695981039346656037ull;
  for (int32_t i = 0; i < (int32_t)bodies_.size(); ++i) {
    const Body& b = bodies_[i];
    if (!b.alive) continue;
    // The slot index is hashed, so equal bodies in different slots give different hashes.
    HashBytes(h, i);
    HashBytes(h, b.generation);
    HashVector(h, b.position);
    HashBytes(h, b.rotation.x);
    HashBytes(h, b.rotation.y);
    HashBytes(h, b.rotation.z);
    HashBytes(h, b.rotation.w);
    HashVector(h, b.velocity);
    HashVector(h, b.angularVelocity);
  }
  // Pairs are kept sorted by (a, b), so the order they were found in does not affect the hash.
  for (const Pair& p : pairs_) {
    HashBytes(h, p.a);
    HashBytes(h, p.b);
    HashBytes(h, static_cast<uint8_t>(p.kind));
  }
  return h;
}

}  // namespace sky
