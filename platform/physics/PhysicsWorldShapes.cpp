// The world's shapes: their pool, geometry, poses and the broadphase proxies that follow them.
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/physics/FiniteCheck.h"

namespace sky {

// Keeps the shapes in reusable slots, and refuses an id whose index is out of range, whose slot is
// free or whose generation is old. The definition holds the pose as given, local to the body when
// there is one and in world space otherwise. RefreshShape turns it into world geometry and passes
// it to SyncProxy, which updates the broadphase, so a change to size, pose, body or enabled state
// must end with a refresh. Attached shapes are linked by index from their body's firstShape, and
// s.body must agree with the chain they are in.
PhysicsWorld::Shape* PhysicsWorld::GetShape(ShapeId id) {
  if (id.index < 0 || id.index >= (int32_t)shapes_.size()) return nullptr;
  Shape& s = shapes_[id.index];
  return s.alive && s.generation == id.generation ? &s : nullptr;
}

const PhysicsWorld::Shape* PhysicsWorld::GetShape(ShapeId id) const {
  return const_cast<PhysicsWorld*>(this)->GetShape(id);
}

bool PhysicsWorld::IsValid(ShapeId id) const { return GetShape(id) != nullptr; }

// Turns a bare index, such as the broadphase uses, into a full id with the current generation. A
// free slot or a bad index gives a default id.
ShapeId PhysicsWorld::ShapeAt(int32_t index) const {
  if (index < 0 || index >= (int32_t)shapes_.size() || !shapes_[index].alive) return {};
  return {index, shapes_[index].generation};
}

// The shape's flag and its body's flag are kept apart, so a shape disabled by itself stays off
// when its body is enabled again.
bool PhysicsWorld::ShapeActive(const Shape& s) const {
  return s.alive && s.def.enabled && (s.body < 0 || bodies_[s.body].enabled);
}

// A null body simply means a fixed shape. A stale body is logged and treated the same way, so the
// caller still gets a valid shape, and its pose is then read as a world pose.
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
  // Carried over the reset below, so ids of the slot's previous shape no longer match.
  uint32_t generation = s.generation + 1;
  s = Shape{};
  s.generation = generation;
  s.alive = true;
  s.def = def;
  // The link is kept in s.body alone; GetShapeBody builds the id from it when asked.
  s.def.body = {};
  if (!Finite(s.def.position)) s.def.position = Vector3::zero();
  s.def.rotation = Finite(s.def.rotation) ? s.def.rotation.normalized() : Quaternion::identity();
  if (!Finite(s.def.scale)) s.def.scale = Vector3::one();
  // Out of range layers move to the nearest end, so -1 becomes 0.
  s.def.layer = Mathf::Clamp(def.layer, 0, kLayerCount - 1);
  s.body = bodyIndex;
  if (bodyIndex >= 0) {
    // New shapes go to the head of the chain, so a body lists its newest shape first.
    s.nextInBody = bodies_[bodyIndex].firstShape;
    bodies_[bodyIndex].firstShape = index;
  }
  ++shapeCount_;
  // Must follow the link to the body, which decides how the pose is read.
  RefreshShape(index);
  return {index, generation};
}

void PhysicsWorld::DestroyShape(ShapeId id) {
  Shape* s = GetShape(id);
  if (s == nullptr) return;
  // Destroying a shape sends no exit events, and also drops those still waiting for it.
  EndPairsOf(id.index, false);
  broadphase_.Remove(id.index);
  if (s->body >= 0) {
    // Points at whichever field names the shape, the body's firstShape or another shape's
    // nextInBody, so the head needs no special case. In the chain 7, 4, 2, removing 4 stops at
    // shape 7's link and sets it to 2.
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
  // Unlike destroying, disabling reports an exit for each pair the shape was in.
  if (!enabled) EndPairsOf(id.index, true);
  s->sweep = Vector3::zero();
  RefreshShape(id.index);
}

bool PhysicsWorld::IsShapeEnabled(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s != nullptr && s->def.enabled;
}

// Needs no refresh because the geometry stays the same. FindPairs reads the flag in its next run,
// and a pair that changes kind then exits as one and enters as the other.
void PhysicsWorld::SetShapeTrigger(ShapeId id, bool isTrigger) {
  if (Shape* s = GetShape(id)) s->def.isTrigger = isTrigger;
}

bool PhysicsWorld::IsShapeTrigger(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s != nullptr && s->def.isTrigger;
}

void PhysicsWorld::SetShapeLayer(ShapeId id, int32_t layer) {
  // Layers are compared during queries and pair finding, so the proxy needs no update.
  if (Shape* s = GetShape(id)) s->def.layer = Mathf::Clamp(layer, 0, kLayerCount - 1);
}

int32_t PhysicsWorld::GetShapeLayer(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? s->def.layer : 0;
}

// The position and rotation are relative to the body if the shape has one. One value that is not
// finite rejects the whole pose, so no half of it is applied.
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

// A null or stale body detaches the shape, and the pose given is then a world pose. The chains are
// touched only when the body really changes.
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
  // The last step's motion belonged to the old placement, so it is cleared before SetShapePose
  // rebuilds the proxy.
  s->sweep = Vector3::zero();
  SetShapePose(id, position, rotation, scale);
}

BodyId PhysicsWorld::GetShapeBody(ShapeId id) const {
  const Shape* s = GetShape(id);
  if (s == nullptr || s->body < 0) return {};
  // DestroyBody resets this link on the shapes it detaches, so the slot still holds the same body
  // and its current generation is the right one.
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

// Points into the shape's slot, where a later refresh rewrites it. Don't keep it after changing or
// destroying shapes.
const ShapeGeometry* PhysicsWorld::GetShapeGeometry(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? &s->geom : nullptr;
}

uint64_t PhysicsWorld::GetShapeUserData(ShapeId id) const {
  const Shape* s = GetShape(id);
  return s ? s->def.userData : 0;
}

// Combines the body's pose with the local one. With a body at (10, 0, 0) turned 90 degrees about
// z, a local (1, 0, 0) ends up at (10, 1, 0). The scale is the shape's own, as bodies have none.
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

// Needed after each change to the body's pose, since the shapes store world geometry that does not
// follow by itself.
void PhysicsWorld::RefreshBodyShapes(int32_t body) {
  for (int32_t s = bodies_[body].firstShape; s >= 0; s = shapes_[s].nextInBody) RefreshShape(s);
}

// Makes the broadphase match the shape's current state. A moving shape now spanning x = 9 to 10
// after a sweep of (5, 0, 0) gets a box from 4 to 10.
void PhysicsWorld::SyncProxy(int32_t index) {
  const Shape& s = shapes_[index];
  // A shape created disabled has no proxy yet, so Remove has to accept an index it does not hold.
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
  // Move takes no kind, so a shape that switched between static and moving is added again under
  // the new one. Add must therefore replace an entry that is already there.
  if (broadphase_.IsMoving(index) != (kind == ZBroadphase::Kind::Moving))
    broadphase_.Add(index, box, kind);
  else
    broadphase_.Move(index, box);
}

}  // namespace sky
