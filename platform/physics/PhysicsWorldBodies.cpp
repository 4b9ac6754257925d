// The world's bodies: their pool with generation-checked ids, poses, velocities, forces and settings.
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/physics/FiniteCheck.h"

namespace sky {

namespace {

// Keeps the bodies in an array of slots that are reused through a free list, and hands out ids
// made of a slot index and a generation. Each accessor looks its id up through GetBody, so a stale
// id reads as a default value and a write to it does nothing. A body's shapes form a chain of
// indices from firstShape through nextInBody, ended by a negative index. Calls that change a pose
// or the enabled flag walk that chain so the shapes' world geometry follows, while forces and move
// targets are only recorded on the body.
constexpr float kMinMass = 1e-6f;

// A negative or non-finite drag becomes 0, so -2 gives 0. The finite test is what stops positive
// infinity, which max alone would let through.
float ClampedDrag(float d) { return Finite(d) ? std::max(0.0f, d) : 0.0f; }
Vector3 ClampedAxisDrag(Vector3 d) { return {ClampedDrag(d.x), ClampedDrag(d.y), ClampedDrag(d.z)}; }

}  // namespace

// Returns null for an index out of range, a destroyed body or a generation that does not match. If
// slot 5 was destroyed at generation 3 and used again, {5, 3} gives null and {5, 4} finds the new
// body. Don't hold the pointer across CreateBody, which may add slots or give this one to another
// body.
PhysicsWorld::Body* PhysicsWorld::GetBody(BodyId id) {
  if (id.index < 0 || id.index >= (int32_t)bodies_.size()) return nullptr;
  Body& b = bodies_[id.index];
  return b.alive && b.generation == id.generation ? &b : nullptr;
}

const PhysicsWorld::Body* PhysicsWorld::GetBody(BodyId id) const {
  // The non-const overload only reads, so the cast merely lets both share one set of checks.
  return const_cast<PhysicsWorld*>(this)->GetBody(id);
}

bool PhysicsWorld::IsValid(BodyId id) const { return GetBody(id) != nullptr; }

// Takes the most recently freed slot, or appends one when none is free. A pose or velocity that is
// not finite is replaced by zero or identity, so creation goes on with a usable value.
BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
  int32_t index;
  if (!freeBodies_.empty()) {
    index = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    index = (int32_t)bodies_.size();
    bodies_.emplace_back();
  }
  Body& b = bodies_[index];
  // Read before the slot is reset below, which would wipe it. Counting up from the last occupant
  // is what makes that occupant's ids stale.
  uint32_t generation = b.generation + 1;
  b = Body{};
  b.generation = generation;
  b.alive = true;
  b.enabled = def.enabled;
  b.type = def.type;
  b.position = Finite(def.position) ? def.position : Vector3::zero();
  b.rotation = Finite(def.rotation) ? def.rotation.normalized() : Quaternion::identity();
  b.velocity = Finite(def.velocity) ? def.velocity : Vector3::zero();
  b.angularVelocity = Finite(def.angularVelocity) ? def.angularVelocity : Vector3::zero();
  b.useGravity = def.useGravity;
  b.constraints = def.constraints;
  b.drag = std::max(0.0f, def.drag);
  b.axisDrag = ClampedAxisDrag(def.axisDrag);
  b.angularDrag = std::max(0.0f, def.angularDrag);
  b.userData = def.userData;
  ++bodyCount_;
  BodyId id{index, generation};
  // Runs last because SetMass looks the body up by id, so alive and generation must already be
  // set. It also fills in invMass.
  SetMass(id, def.mass);
  return id;
}

// Detaches the shapes one by one and then frees the slot. The shapes keep their own ids and stay
// valid.
void PhysicsWorld::DestroyBody(BodyId id) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  // The shapes stay where they are, now fixed in the world.
  for (int32_t s = b->firstShape; s >= 0;) {
    Shape& sh = shapes_[s];
    // Saved first, because the link is cleared before the loop moves on.
    int32_t next = sh.nextInBody;
    // Turns the pose from local to the body into a world pose, which RefreshShape expects once the
    // shape has no body. With an unturned body at (10, 0, 0), a local (1, 0, 0) becomes (11, 0,
    // 0).
    sh.def.position = b->position + b->rotation * sh.def.position;
    sh.def.rotation = b->rotation * sh.def.rotation;
    sh.body = -1;
    sh.nextInBody = -1;
    sh.sweep = Vector3::zero();
    RefreshShape(s);
    s = next;
  }
  // This alone makes GetBody refuse the old id; the generation stays as it is until CreateBody
  // counts it up.
  b->alive = false;
  b->firstShape = -1;
  freeBodies_.push_back(id.index);
  --bodyCount_;
}

// A stale id reads as Dynamic, so use IsValid to tell it from a real dynamic body.
BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->type : BodyType::Dynamic;
}

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
  Body* b = GetBody(id);
  if (b == nullptr || b->type == type) return;
  b->type = type;
  // Forces gathered under the old type are dropped, while the velocity is kept.
  b->accel = b->velocityDelta = Vector3::zero();
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
  const Body* b = GetBody(id);
  return b != nullptr && b->enabled;
}

// Setting the same value again returns early, so pairs are not ended twice. The flag must change
// before the loop, because RefreshShape reaches ShapeActive, which reads it to add or remove the
// broadphase proxy.
void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled) {
  Body* b = GetBody(id);
  if (b == nullptr || b->enabled == enabled) return;
  b->enabled = enabled;
  for (int32_t s = b->firstShape; s >= 0; s = shapes_[s].nextInBody) {
    // Queues exit events for what the shape was touching, to be sent by the next EmitEvents.
    if (!enabled) EndPairsOf(s, true);
    shapes_[s].sweep = Vector3::zero();
    RefreshShape(s);
  }
}

Vector3 PhysicsWorld::GetPosition(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->position : Vector3::zero();
}

Quaternion PhysicsWorld::GetRotation(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->rotation : Quaternion::identity();
}

// Places the body at once and cancels a pending MovePosition, which would otherwise still be
// flagged. A pending MoveRotation stays.
void PhysicsWorld::SetPosition(BodyId id, Vector3 position) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(position)) {
    Log::Warning("Physics: ignored a body position that is not a finite number");
    return;
  }
  b->position = position;
  b->hasMovePosition = false;
  // Cleared before the refresh, because SyncProxy stretches a moving shape's box back along its
  // sweep and would cover a path the body never took.
  for (int32_t s = b->firstShape; s >= 0; s = shapes_[s].nextInBody) shapes_[s].sweep = Vector3::zero();
  RefreshBodyShapes(id.index);
}

void PhysicsWorld::SetRotation(BodyId id, Quaternion rotation) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(rotation)) {
    Log::Warning("Physics: ignored a body rotation that is not a finite number");
    return;
  }
  b->rotation = rotation.normalized();
  b->hasMoveRotation = false;
  for (int32_t s = b->firstShape; s >= 0; s = shapes_[s].nextInBody) shapes_[s].sweep = Vector3::zero();
  RefreshBodyShapes(id.index);
}

// Stores a target and a flag only; the body and its shapes stay put here. A second call replaces
// the first target.
void PhysicsWorld::MovePosition(BodyId id, Vector3 position) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(position)) {
    Log::Warning("Physics: ignored a move to a position that is not a finite number");
    return;
  }
  b->targetPosition = position;
  b->hasMovePosition = true;
}

void PhysicsWorld::MoveRotation(BodyId id, Quaternion rotation) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(rotation)) {
    Log::Warning("Physics: ignored a move to a rotation that is not a finite number");
    return;
  }
  b->targetRotation = rotation.normalized();
  b->hasMoveRotation = true;
}

Vector3 PhysicsWorld::GetVelocity(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->velocity : Vector3::zero();
}

void PhysicsWorld::SetVelocity(BodyId id, Vector3 velocity) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(velocity)) {
    Log::Warning("Physics: ignored a velocity that is not a finite number");
    return;
  }
  b->velocity = velocity;
}

Vector3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->angularVelocity : Vector3::zero();
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vector3 w) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(w)) {
    Log::Warning("Physics: ignored an angular velocity that is not a finite number");
    return;
  }
  b->angularVelocity = w;
}

// Adds to running sums, so several calls before they are used add up. Bodies that are not Dynamic
// ignore forces without a warning.
void PhysicsWorld::AddForce(BodyId id, Vector3 force, ForceMode mode) {
  Body* b = GetBody(id);
  if (b == nullptr || b->type != BodyType::Dynamic) return;
  if (!Finite(force)) {
    Log::Warning("Physics: ignored a force that is not a finite number");
    return;
  }
  // Force and Impulse are divided by the mass, the other two modes are not. For a mass of 2, a
  // Force of 10 adds 5 to accel, while an Acceleration of 10 adds the full 10.
  switch (mode) {
    case ForceMode::Force:
      b->accel += force * b->invMass;
      break;
    case ForceMode::Acceleration:
      b->accel += force;
      break;
    case ForceMode::Impulse:
      b->velocityDelta += force * b->invMass;
      break;
    case ForceMode::VelocityChange:
      b->velocityDelta += force;
      break;
    default:
      Log::Warning(fmt::format("Physics: ignored a force with unknown mode {}", static_cast<int>(mode)));
      break;
  }
}

float PhysicsWorld::GetMass(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->mass : 0.0f;
}

// Keeps mass and invMass in step, and the lower limit keeps the division finite. A mass of 0
// becomes 1e-6, which gives an invMass of about 1e6.
void PhysicsWorld::SetMass(BodyId id, float mass) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(mass) || mass < kMinMass) {
    Log::Warning(fmt::format("Physics: mass {} is not usable; the body weighs {} instead", mass, kMinMass));
    mass = kMinMass;
  }
  b->mass = mass;
  b->invMass = 1.0f / mass;
}

float PhysicsWorld::GetDrag(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->drag : 0.0f;
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
  if (Body* b = GetBody(id)) b->drag = Finite(drag) ? std::max(0.0f, drag) : 0.0f;
}

Vector3 PhysicsWorld::GetAxisDrag(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->axisDrag : Vector3::zero();
}

void PhysicsWorld::SetAxisDrag(BodyId id, Vector3 drag) {
  if (Body* b = GetBody(id)) b->axisDrag = ClampedAxisDrag(drag);
}

float PhysicsWorld::GetAngularDrag(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->angularDrag : 0.0f;
}

void PhysicsWorld::SetAngularDrag(BodyId id, float drag) {
  if (Body* b = GetBody(id)) b->angularDrag = Finite(drag) ? std::max(0.0f, drag) : 0.0f;
}

bool PhysicsWorld::GetUseGravity(BodyId id) const {
  const Body* b = GetBody(id);
  return b != nullptr && b->useGravity;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
  if (Body* b = GetBody(id)) b->useGravity = useGravity;
}

RigidbodyConstraints PhysicsWorld::GetConstraints(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->constraints : RigidbodyConstraints::None;
}

void PhysicsWorld::SetConstraints(BodyId id, RigidbodyConstraints constraints) {
  if (Body* b = GetBody(id)) b->constraints = constraints;
}

// A stale id gives 0, which a live body may hold as well.
uint64_t PhysicsWorld::GetBodyUserData(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->userData : 0;
}

}  // namespace sky
