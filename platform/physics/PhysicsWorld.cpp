#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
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
// Far enough for any corridor; keeps an infinite ray's arithmetic finite.
constexpr float kMaxQueryDistance = 1e6f;
constexpr float kMinMass = 1e-6f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(Quaternion q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
float ClampedDrag(float d) { return Finite(d) ? std::max(0.0f, d) : 0.0f; }
Vector3 ClampedAxisDrag(Vector3 d) { return {ClampedDrag(d.x), ClampedDrag(d.y), ClampedDrag(d.z)}; }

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

template <class T>
void HashBytes(uint64_t& h, const T& value) {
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

// ---- bodies -----------------------------------------------------------------------------------------------

PhysicsWorld::Body* PhysicsWorld::GetBody(BodyId id) {
  if (id.index < 0 || id.index >= (int32_t)bodies_.size()) return nullptr;
  Body& b = bodies_[id.index];
  return b.alive && b.generation == id.generation ? &b : nullptr;
}

const PhysicsWorld::Body* PhysicsWorld::GetBody(BodyId id) const {
  return const_cast<PhysicsWorld*>(this)->GetBody(id);
}

bool PhysicsWorld::IsValid(BodyId id) const { return GetBody(id) != nullptr; }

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
  SetMass(id, def.mass);
  return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  // The shapes stay where they are, now fixed in the world.
  for (int32_t s = b->firstShape; s >= 0;) {
    Shape& sh = shapes_[s];
    int32_t next = sh.nextInBody;
    sh.def.position = b->position + b->rotation * sh.def.position;
    sh.def.rotation = b->rotation * sh.def.rotation;
    sh.body = -1;
    sh.nextInBody = -1;
    sh.sweep = Vector3::zero();
    RefreshShape(s);
    s = next;
  }
  b->alive = false;
  b->firstShape = -1;
  freeBodies_.push_back(id.index);
  --bodyCount_;
}

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->type : BodyType::Dynamic;
}

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
  Body* b = GetBody(id);
  if (b == nullptr || b->type == type) return;
  b->type = type;
  b->accel = b->velocityDelta = Vector3::zero();
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
  const Body* b = GetBody(id);
  return b != nullptr && b->enabled;
}

void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled) {
  Body* b = GetBody(id);
  if (b == nullptr || b->enabled == enabled) return;
  b->enabled = enabled;
  for (int32_t s = b->firstShape; s >= 0; s = shapes_[s].nextInBody) {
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

void PhysicsWorld::SetPosition(BodyId id, Vector3 position) {
  Body* b = GetBody(id);
  if (b == nullptr) return;
  if (!Finite(position)) {
    Log::Warning("Physics: ignored a body position that is not a finite number");
    return;
  }
  b->position = position;
  b->hasMovePosition = false;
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

void PhysicsWorld::AddForce(BodyId id, Vector3 force, ForceMode mode) {
  Body* b = GetBody(id);
  if (b == nullptr || b->type != BodyType::Dynamic) return;
  if (!Finite(force)) {
    Log::Warning("Physics: ignored a force that is not a finite number");
    return;
  }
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

uint64_t PhysicsWorld::GetBodyUserData(BodyId id) const {
  const Body* b = GetBody(id);
  return b ? b->userData : 0;
}

// ---- shapes -----------------------------------------------------------------------------------------------

PhysicsWorld::Shape* PhysicsWorld::GetShape(ShapeId id) {
  if (id.index < 0 || id.index >= (int32_t)shapes_.size()) return nullptr;
  Shape& s = shapes_[id.index];
  return s.alive && s.generation == id.generation ? &s : nullptr;
}

const PhysicsWorld::Shape* PhysicsWorld::GetShape(ShapeId id) const {
  return const_cast<PhysicsWorld*>(this)->GetShape(id);
}

bool PhysicsWorld::IsValid(ShapeId id) const { return GetShape(id) != nullptr; }

ShapeId PhysicsWorld::ShapeAt(int32_t index) const {
  if (index < 0 || index >= (int32_t)shapes_.size() || !shapes_[index].alive) return {};
  return {index, shapes_[index].generation};
}

bool PhysicsWorld::ShapeActive(const Shape& s) const {
  return s.alive && s.def.enabled && (s.body < 0 || bodies_[s.body].enabled);
}

ShapeId PhysicsWorld::CreateShape(const ShapeDef& def) {
  int32_t bodyIndex = -1;
  if (!def.body.IsNull()) {
    if (GetBody(def.body) == nullptr) {
      Log::Warning("Physics: a shape was made for a body that no longer exists; it stands still instead");
    } else {
      bodyIndex = def.body.index;
    }
  }
  int32_t index;
  if (!freeShapes_.empty()) {
    index = freeShapes_.back();
    freeShapes_.pop_back();
  } else {
    index = (int32_t)shapes_.size();
    shapes_.emplace_back();
  }
  Shape& s = shapes_[index];
  uint32_t generation = s.generation + 1;
  s = Shape{};
  s.generation = generation;
  s.alive = true;
  s.def = def;
  s.def.body = {};
  if (!Finite(s.def.position)) s.def.position = Vector3::zero();
  s.def.rotation = Finite(s.def.rotation) ? s.def.rotation.normalized() : Quaternion::identity();
  if (!Finite(s.def.scale)) s.def.scale = Vector3::one();
  s.def.layer = Mathf::Clamp(def.layer, 0, kLayerCount - 1);
  s.body = bodyIndex;
  if (bodyIndex >= 0) {
    s.nextInBody = bodies_[bodyIndex].firstShape;
    bodies_[bodyIndex].firstShape = index;
  }
  ++shapeCount_;
  RefreshShape(index);
  return {index, generation};
}

void PhysicsWorld::DestroyShape(ShapeId id) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  EndPairsOf(id.index, false);
  broadphase_.Remove(id.index);
  if (s->body >= 0) {
    int32_t* link = &bodies_[s->body].firstShape;
    while (*link >= 0 && *link != id.index) link = &shapes_[*link].nextInBody;
    if (*link == id.index) *link = s->nextInBody;
  }
  s->alive = false;
  s->body = -1;
  s->nextInBody = -1;
  freeShapes_.push_back(id.index);
  --shapeCount_;
}

void PhysicsWorld::SetShapeEnabled(ShapeId id, bool enabled) {
  Shape* s = GetShape(id);
  if (s == nullptr || s->def.enabled == enabled) return;
  s->def.enabled = enabled;
  if (!enabled) EndPairsOf(id.index, true);
  s->sweep = Vector3::zero();
  RefreshShape(id.index);
}

bool PhysicsWorld::IsShapeEnabled(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s != nullptr && s->def.enabled;
}

void PhysicsWorld::SetShapeTrigger(ShapeId id, bool isTrigger) {
  if (Shape* s = GetShape(id)) s->def.isTrigger = isTrigger;
}

bool PhysicsWorld::IsShapeTrigger(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s != nullptr && s->def.isTrigger;
}

void PhysicsWorld::SetShapeLayer(ShapeId id, int32_t layer) {
  if (Shape* s = GetShape(id)) s->def.layer = Mathf::Clamp(layer, 0, kLayerCount - 1);
}

int32_t PhysicsWorld::GetShapeLayer(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? s->def.layer : 0;
}

void PhysicsWorld::SetShapePose(ShapeId id, Vector3 position, Quaternion rotation, Vector3 scale) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  if (!Finite(position) || !Finite(rotation) || !Finite(scale)) {
    Log::Warning("Physics: ignored a shape pose that is not finite");
    return;
  }
  s->def.position = position;
  s->def.rotation = rotation.normalized();
  s->def.scale = scale;
  RefreshShape(id.index);
}

void PhysicsWorld::SetShapeBody(ShapeId id, BodyId body, Vector3 position, Quaternion rotation, Vector3 scale) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  int32_t newBody = GetBody(body) != nullptr ? body.index : -1;
  if (newBody != s->body) {
    if (s->body >= 0) {
      int32_t* link = &bodies_[s->body].firstShape;
      while (*link >= 0 && *link != id.index) link = &shapes_[*link].nextInBody;
      if (*link == id.index) *link = s->nextInBody;
    }
    s->nextInBody = -1;
    s->body = newBody;
    if (newBody >= 0) {
      s->nextInBody = bodies_[newBody].firstShape;
      bodies_[newBody].firstShape = id.index;
    }
  }
  s->sweep = Vector3::zero();
  SetShapePose(id, position, rotation, scale);
}

BodyId PhysicsWorld::GetShapeBody(ShapeId id) const {
  const Shape* s = GetShape(id);
  if (s == nullptr || s->body < 0) return {};
  return {s->body, bodies_[s->body].generation};
}

void PhysicsWorld::SetBox(ShapeId id, Vector3 center, Vector3 size) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  s->def.type = ShapeType::Box;
  s->def.center = center;
  s->def.size = size;
  RefreshShape(id.index);
}

void PhysicsWorld::SetSphere(ShapeId id, Vector3 center, float radius) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  s->def.type = ShapeType::Sphere;
  s->def.center = center;
  s->def.radius = radius;
  RefreshShape(id.index);
}

void PhysicsWorld::SetCapsule(ShapeId id, Vector3 center, float radius, float height, int32_t direction) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  s->def.type = ShapeType::Capsule;
  s->def.center = center;
  s->def.radius = radius;
  s->def.height = height;
  s->def.direction = direction;
  RefreshShape(id.index);
}

ShapeType PhysicsWorld::GetShapeType(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? s->def.type : ShapeType::Box;
}

Aabb PhysicsWorld::GetShapeBounds(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? s->geom.aabb : Aabb{};
}

const ShapeGeometry* PhysicsWorld::GetShapeGeometry(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? &s->geom : nullptr;
}

uint64_t PhysicsWorld::GetShapeUserData(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? s->def.userData : 0;
}

void PhysicsWorld::RefreshShape(int32_t index) {
  Shape& s = shapes_[index];
  if (s.body >= 0) {
    const Body& b = bodies_[s.body];
    s.geom = ShapeGeometry::FromDef(s.def, b.position + b.rotation * s.def.position, b.rotation * s.def.rotation,
                                    s.def.scale);
  } else {
    s.geom = ShapeGeometry::FromDef(s.def, s.def.position, s.def.rotation, s.def.scale);
  }
  SyncProxy(index);
}

void PhysicsWorld::RefreshBodyShapes(int32_t body) {
  for (int32_t s = bodies_[body].firstShape; s >= 0; s = shapes_[s].nextInBody) RefreshShape(s);
}

void PhysicsWorld::SyncProxy(int32_t index) {
  const Shape& s = shapes_[index];
  if (!ShapeActive(s)) {
    broadphase_.Remove(index);
    return;
  }
  ZBroadphase::Kind kind = ShapeMoves(s) ? ZBroadphase::Kind::Moving : ZBroadphase::Kind::Static;
  // A moving shape's box covers the whole of its last step, so pairs that crossed during it are found.
  Aabb box = ShapeMoves(s) ? s.geom.aabb.Union(s.geom.aabb.Translated(-s.sweep)) : s.geom.aabb;
  if (!broadphase_.Contains(index)) {
    broadphase_.Add(index, box, kind);
    return;
  }
  if (broadphase_.IsMoving(index) != (kind == ZBroadphase::Kind::Moving))
    broadphase_.Add(index, box, kind);
  else
    broadphase_.Move(index, box);
}

// ---- settings ---------------------------------------------------------------------------------------------

void PhysicsWorld::IgnoreLayerCollision(int32_t a, int32_t b, bool ignore) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    Log::Warning(fmt::format("Physics: layers {} and {} are not both between 0 and 31", a, b));
    return;
  }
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

bool PhysicsWorld::LayersCollide(int32_t a, int32_t b) const { return (layerMasks_[a] & (1u << b)) != 0; }

// ---- pairs and events -------------------------------------------------------------------------------------

void PhysicsWorld::EndPairsOf(int32_t shape, bool withExit) {
  size_t keep = 0;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = pairs_[i];
    if (p.a != shape && p.b != shape) {
      pairs_[keep++] = p;
      continue;
    }
    if (!withExit) continue;
    ContactEvent e;
    e.type = p.kind == PairKind::Trigger ? ContactEventType::TriggerExit : ContactEventType::CollisionExit;
    e.shapeA = {p.a, p.generationA};
    e.shapeB = {p.b, p.generationB};
    e.userDataA = shapes_[p.a].def.userData;
    e.userDataB = shapes_[p.b].def.userData;
    pendingExits_.push_back(e);
  }
  pairs_.resize(keep);
  if (!withExit) {
    auto gone = [shape](const ContactEvent& e) { return e.shapeA.index == shape || e.shapeB.index == shape; };
    pendingExits_.erase(std::remove_if(pendingExits_.begin(), pendingExits_.end(), gone), pendingExits_.end());
  }
}

void PhysicsWorld::ForgetPair(ShapeId a, ShapeId b) {
  auto same = [&](ShapeId x, ShapeId y) { return (x == a && y == b) || (x == b && y == a); };
  size_t keep = 0;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = pairs_[i];
    if (!same({p.a, p.generationA}, {p.b, p.generationB})) pairs_[keep++] = p;
  }
  pairs_.resize(keep);
  pendingExits_.erase(std::remove_if(pendingExits_.begin(), pendingExits_.end(),
                                     [&](const ContactEvent& e) { return same(e.shapeA, e.shapeB); }),
                      pendingExits_.end());
}

bool PhysicsWorld::WasTouching(int32_t a, int32_t b, PairKind kind) const {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(a, b),
                             [](const Pair& p, const std::pair<int32_t, int32_t>& k) {
                               return p.a < k.first || (p.a == k.first && p.b < k.second);
                             });
  for (; it != pairs_.end() && it->a == a && it->b == b; ++it) {
    if (it->kind == kind) return true;
  }
  return false;
}

Vector3 PhysicsWorld::ShapeVelocity(const Shape& s) const {
  if (s.body < 0) return Vector3::zero();
  const Body& b = bodies_[s.body];
  return b.type == BodyType::Dynamic ? b.impactVelocity : b.stepVelocity;
}

void PhysicsWorld::FindPairs() {
  newPairs_.clear();
  const std::vector<ZBroadphase::Entry>& moving = broadphase_.moving();
  for (size_t m = 0; m < moving.size(); ++m) {
    const int32_t s = moving[m].shape;
    const Shape& sh = shapes_[s];
    const Body& sb = bodies_[sh.body];
    // Solid shapes rest a skin apart, so look a contact offset beyond the box.
    broadphase_.Query(moving[m].box.Expanded(kContactOffset), true, [&](int32_t c) {
      if (c == s) return;
      const Shape& ch = shapes_[c];
      const bool cMoves = ch.body >= 0;
      // Two moving shapes meet once, from the lower index.
      if (cMoves && (ch.body == sh.body || c < s)) return;
      if (!LayersCollide(sh.def.layer, ch.def.layer)) return;
      Pair p;
      p.a = std::min(s, c);
      p.b = std::max(s, c);
      p.generationA = shapes_[p.a].generation;
      p.generationB = shapes_[p.b].generation;
      if (sh.def.isTrigger || ch.def.isTrigger) {
        bool touching = ShapeDistance(sh.geom, ch.geom).distance <= 0.0f;
        if (!touching) {
          // A pair that was apart is tested along the whole step, so nothing fast slips through a thin volume.
          // One that touched is tested where it is now, so its end is reported the step it happens.
          Vector3 relative = sh.sweep - (cMoves ? ch.sweep : Vector3::zero());
          if (relative.sqrMagnitude() > 1e-14f && !WasTouching(p.a, p.b, PairKind::Trigger))
            touching = ShapesOverlap(sh.geom, -relative, ch.geom);
        }
        if (!touching) return;
        p.kind = PairKind::Trigger;
        newPairs_.push_back(p);
        return;
      }
      bool cDynamic = cMoves && bodies_[ch.body].type == BodyType::Dynamic;
      if (sb.type != BodyType::Dynamic && !cDynamic) return;
      DistanceResult d = ShapeDistance(sh.geom, ch.geom);
      if (d.distance > kContactOffset) return;
      p.kind = PairKind::Collision;
      p.normal = s == p.a ? d.normal : -d.normal;
      p.point = (d.pointA + d.pointB) * 0.5f;
      p.separation = d.distance;
      const Shape& sa = shapes_[p.a];
      const Shape& sbShape = shapes_[p.b];
      p.relativeVelocity = ShapeVelocity(sbShape) - ShapeVelocity(sa);
      newPairs_.push_back(p);
    });
  }
  std::sort(newPairs_.begin(), newPairs_.end(), [](const Pair& x, const Pair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.kind < y.kind;
  });
}

void PhysicsWorld::EmitEvents() {
  events_.clear();
  events_.insert(events_.end(), pendingExits_.begin(), pendingExits_.end());
  pendingExits_.clear();
  enters_.clear();

  auto less = [](const Pair& x, const Pair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.generationA != y.generationA) return x.generationA < y.generationA;
    if (x.generationB != y.generationB) return x.generationB < y.generationB;
    return x.kind < y.kind;
  };
  auto makeEvent = [&](const Pair& p, bool enter) {
    ContactEvent e;
    if (p.kind == PairKind::Trigger)
      e.type = enter ? ContactEventType::TriggerEnter : ContactEventType::TriggerExit;
    else
      e.type = enter ? ContactEventType::CollisionEnter : ContactEventType::CollisionExit;
    e.shapeA = {p.a, p.generationA};
    e.shapeB = {p.b, p.generationB};
    e.userDataA = shapes_[p.a].def.userData;
    e.userDataB = shapes_[p.b].def.userData;
    if (enter) {
      e.point = p.point;
      e.normal = p.normal;
      e.separation = p.separation;
      e.relativeVelocity = p.relativeVelocity;
    }
    return e;
  };

  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < newPairs_.size()) {
    if (j == newPairs_.size() || (i < pairs_.size() && less(pairs_[i], newPairs_[j]))) {
      events_.push_back(makeEvent(pairs_[i++], false));
    } else if (i == pairs_.size() || less(newPairs_[j], pairs_[i])) {
      enters_.push_back(makeEvent(newPairs_[j++], true));
    } else {
      ++i;
      ++j;
    }
  }
  events_.insert(events_.end(), enters_.begin(), enters_.end());
  pairs_.swap(newPairs_);
}

// ---- stepping ---------------------------------------------------------------------------------------------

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

// ---- queries ----------------------------------------------------------------------------------------------

bool PhysicsWorld::QueryAccepts(const Shape& s, uint32_t layerMask, bool hitTriggers) const {
  if ((layerMask & (1u << s.def.layer)) == 0) return false;
  return hitTriggers || !s.def.isTrigger;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers, ShapeHit& hit) {
  float len = direction.magnitude();
  if (len < 1e-9f || !Finite(origin) || !Finite(direction) || !(maxDistance >= 0.0f)) return false;
  Vector3 dir = direction / len;
  float maxT = std::min(maxDistance, kMaxQueryDistance);
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  bool found = false;
  int32_t bestShape = -1;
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
      n[slab.axis] = slab.sign;
    } else if (!RayShape(s.geom, origin, dir, maxT, t, n)) {
      return maxT;
    }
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

int PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                             QueryTriggerInteraction triggers, std::vector<ShapeHit>& hits) {
  hits.clear();
  float len = direction.magnitude();
  if (len < 1e-9f || !Finite(origin) || !Finite(direction) || !(maxDistance >= 0.0f)) return 0;
  Vector3 dir = direction / len;
  const float maxT = std::min(maxDistance, kMaxQueryDistance);
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  broadphase_.QueryRay(origin, dir, maxT, Vector3::zero(), [&](int32_t c, const Aabb&, const ZBroadphase::SlabHit&) {
    const Shape& s = shapes_[c];
    float t;
    Vector3 n;
    if (QueryAccepts(s, layerMask, hitTriggers) && RayShape(s.geom, origin, dir, maxT, t, n))
      hits.push_back({{c, s.generation}, s.def.userData, origin + dir * t, n, t});
    return maxT;
  });
  std::sort(hits.begin(), hits.end(), [](const ShapeHit& a, const ShapeHit& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.shape.index < b.shape.index);
  });
  return (int)hits.size();
}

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
  const Vector3 inflate = cast.aabb.Extents();
  const bool boxCast = cast.type == ShapeType::Box && cast.aligned;
  broadphase_.QueryRay(origin, dir, maxT, inflate, [&](int32_t c, const Aabb& grown, const ZBroadphase::SlabHit&) {
    const Shape& s = shapes_[c];
    if (!QueryAccepts(s, layerMask, hitTriggers)) return maxT;
    float t;
    Vector3 n, p;
    if (ShapeDistance(cast, s.geom).distance <= 0.0f) {
      t = 0.0f;
      n = -dir;
      p = cast.center;
    } else if (boxCast && s.geom.type == ShapeType::Box && s.geom.aligned) {
      // Two boxes square to the world: the cast is a ray against the target grown by the cast's half size.
      ShapeGeometry g = ShapeGeometry::Box(grown.Center(), Quaternion::identity(), grown.Extents());
      if (!RayShape(g, origin, dir, maxT, t, n)) return maxT;
      Vector3 at = origin + dir * t;
      p = Vector3::Max(s.geom.aabb.min, Vector3::Min(s.geom.aabb.max, at));
    } else {
      CastResult r;
      if (!CastShape(cast, dir * maxT, s.geom, 0.0f, 1.0f, r)) return maxT;
      t = r.fraction * maxT;
      n = r.normal;
      p = r.point;
    }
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
  if (!Finite(halfExtents) || !Finite(orientation)) return false;
  return CastQuery(ShapeGeometry::Box(center, orientation, halfExtents), direction, maxDistance, layerMask, triggers,
                   hit);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                              uint32_t layerMask, QueryTriggerInteraction triggers, ShapeHit& hit) {
  if (!Finite(radius)) return false;
  return CastQuery(ShapeGeometry::Sphere(origin, radius), direction, maxDistance, layerMask, triggers, hit);
}

int PhysicsWorld::OverlapQuery(const ShapeGeometry& volume, uint32_t layerMask, QueryTriggerInteraction triggers,
                               std::vector<ShapeId>& out) {
  out.clear();
  if (!Finite(volume.center)) return 0;
  EnsureSorted();
  bool hitTriggers = HitsTriggers(triggers);
  broadphase_.Query(volume.aabb, true, [&](int32_t c) {
    const Shape& s = shapes_[c];
    if (QueryAccepts(s, layerMask, hitTriggers) && ShapeDistance(volume, s.geom).distance <= 0.0f)
      out.push_back({c, s.generation});
  });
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

// ---- inspection -------------------------------------------------------------------------------------------

uint64_t PhysicsWorld::StateHash() const {
  uint64_t h = 14695981039346656037ull;
  for (int32_t i = 0; i < (int32_t)bodies_.size(); ++i) {
    const Body& b = bodies_[i];
    if (!b.alive) continue;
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
  for (const Pair& p : pairs_) {
    HashBytes(h, p.a);
    HashBytes(h, p.b);
    HashBytes(h, static_cast<uint8_t>(p.kind));
  }
  return h;
}

}  // namespace sky
