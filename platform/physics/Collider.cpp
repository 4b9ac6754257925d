/*
 * Ties a component's life to one shape in the physics world. Awake registers the collider and
 * creates the shape, OnEnable and OnDisable switch it, and OnDestroy gives up both. Subclasses
 * supply the dimensions through Describe, which Awake reads once and GeometryChanged reads again
 * after a change.
 */
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace sky {

void Collider::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("isTrigger", isTrigger_);
}

void Collider::Awake() {
  system_ = PhysicsSystem::Get();
  if (system_ == nullptr) return;
  slot_ = system_->AddCollider(this);
  ShapeDef def;
  Describe(def);
  Transform* t = transform();
  def.position = t->position();
  def.rotation = t->rotation();
  def.scale = t->lossyScale();
  def.isTrigger = isTrigger_;
  def.layer = gameObject()->layer();
  def.enabled = false;  // OnEnable switches it on
  // The shape carries a key made from the slot, so AddCollider has to run before CreateShape.
  def.userData = PhysicsSystem::Key(slot_);
  shape_ = system_->world().CreateShape(def);
  syncedLayer_ = def.layer;
  poseDirty_ = true;
}

void Collider::OnEnable() {
  if (system_ == nullptr) return;
  system_->world().SetShapeEnabled(shape_, true);
  // Placed at once, so a pooled object switched on somewhere new is found there by the next query.
  poseDirty_ = true;
  system_->SyncCollider(this);
}

void Collider::OnDisable() {
  if (system_ == nullptr) return;
  system_->world().SetShapeEnabled(shape_, false);
}

void Collider::OnDestroy() {
  if (system_ == nullptr) return;
  // The shape goes before the slot its key was made from. Clearing `system_` afterwards turns
  // later setter calls into plain stores.
  system_->world().DestroyShape(shape_);
  system_->RemoveCollider(slot_);
  shape_ = {};
  system_ = nullptr;
}

void Collider::set_isTrigger(bool value) {
  isTrigger_ = value;
  if (system_ != nullptr) system_->world().SetShapeTrigger(shape_, value);
}

Rigidbody* Collider::attachedRigidbody() const { return attached_.Get(); }

Bounds Collider::bounds() const {
  if (system_ == nullptr || !isActiveAndEnabled()) return {};
  Aabb box = system_->world().GetShapeBounds(shape_);
  Bounds b;
  b.SetMinMax(box.min, box.max);
  return b;
}

void Collider::GeometryChanged() {
  // Before Awake there is no shape to update; the new value is already stored and Awake will
  // describe it.
  if (system_ == nullptr) return;
  ShapeDef def;
  Describe(def);
  PhysicsWorld& w = system_->world();
  switch (def.type) {
    case ShapeType::Box:
      w.SetBox(shape_, def.center, def.size);
      break;
    case ShapeType::Sphere:
      w.SetSphere(shape_, def.center, def.radius);
      break;
    case ShapeType::Capsule:
      w.SetCapsule(shape_, def.center, def.radius, def.height, def.direction);
      break;
  }
}

}  // namespace sky
