/*
 * Mirrors a body of the physics world as a component. Setters store the value in a field and
 * forward it if the body exists, so values set early are kept and Awake copies them into the
 * BodyDef. Getters for pose and velocity ask the world instead, because stepping changes them
 * there. Awake creates the body switched off, OnEnable places it and switches it on, and OnDestroy
 * drops it, after which the component falls back to its fields and the transform. Wherever body
 * and transform are given the same pose, writtenVersion_ takes the transform's version afterwards,
 * so it includes that write.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsSystem.h"

namespace sky {

void Rigidbody::Fields(FieldVisitor& v) {
  Component::Fields(v);
  v("mass", mass_);
  v("drag", drag_);
  v("axisDrag", axisDrag_);
  v("angularDrag", angularDrag_);
  v("useGravity", useGravity_);
  v("isKinematic", isKinematic_);
  v("constraints", constraints_);
}

// The null test has to come first: system_ is null before Awake, after OnDestroy, and when Awake
// found no physics system.
bool Rigidbody::HasBody() const { return system_ != nullptr && system_->world().IsValid(body_); }

// With no physics system this returns early and the component merely stores values. Otherwise the
// slot must be taken before the definition is filled, since userData is built from it, and
// colliders are rebound last, once there is a body to bind to.
void Rigidbody::Awake() {
  system_ = PhysicsSystem::Get();
  if (system_ == nullptr) return;
  slot_ = system_->AddRigidbody(this);
  BodyDef def;
  def.type = isKinematic_ ? BodyType::Kinematic : BodyType::Dynamic;
  def.position = transform()->position();
  def.rotation = transform()->rotation();
  def.velocity = velocity_;
  def.angularVelocity = angularVelocity_;
  def.mass = mass_;
  def.drag = drag_;
  def.axisDrag = axisDrag_;
  def.angularDrag = angularDrag_;
  def.useGravity = useGravity_;
  def.constraints = constraints_;
  def.enabled = false;  // OnEnable switches it on
  def.userData = PhysicsSystem::Key(slot_);
  body_ = system_->world().CreateBody(def);
  writtenVersion_ = transform()->worldVersion();
  system_->RebindColliders();
}

void Rigidbody::OnEnable() {
  if (!HasBody()) return;
  PhysicsWorld& w = system_->world();
  // Wherever the object was put while it was off is where the body starts again.
  w.SetPosition(body_, transform()->position());
  w.SetRotation(body_, transform()->rotation());
  w.SetBodyEnabled(body_, true);
  writtenVersion_ = transform()->worldVersion();
  system_->RebindColliders();
}

void Rigidbody::OnDisable() {
  if (!HasBody()) return;
  system_->world().SetBodyEnabled(body_, false);
}

// Colliders are rebound only after the body and the slot are gone, so they cannot attach to this
// body again. Clearing system_ makes HasBody false and a second call harmless.
void Rigidbody::OnDestroy() {
  if (system_ == nullptr) return;
  system_->world().DestroyBody(body_);
  system_->RemoveRigidbody(slot_);
  system_->RebindColliders();
  body_ = {};
  system_ = nullptr;
}

Vector3 Rigidbody::velocity() const { return HasBody() ? system_->world().GetVelocity(body_) : velocity_; }

void Rigidbody::set_velocity(Vector3 v) {
  velocity_ = v;
  if (HasBody()) system_->world().SetVelocity(body_, v);
}

Vector3 Rigidbody::angularVelocity() const {
  return HasBody() ? system_->world().GetAngularVelocity(body_) : angularVelocity_;
}

void Rigidbody::set_angularVelocity(Vector3 w) {
  angularVelocity_ = w;
  if (HasBody()) system_->world().SetAngularVelocity(body_, w);
}

// The mass is read back because mass() returns the field: it then reports what the world holds,
// even if that differs from m.
void Rigidbody::set_mass(float m) {
  mass_ = m;
  if (HasBody()) {
    system_->world().SetMass(body_, m);
    mass_ = system_->world().GetMass(body_);
  }
}

void Rigidbody::set_drag(float d) {
  drag_ = d;
  if (HasBody()) system_->world().SetDrag(body_, d);
}

void Rigidbody::set_axisDrag(Vector3 d) {
  axisDrag_ = d;
  if (HasBody()) system_->world().SetAxisDrag(body_, d);
}

void Rigidbody::set_angularDrag(float d) {
  angularDrag_ = d;
  if (HasBody()) system_->world().SetAngularDrag(body_, d);
}

void Rigidbody::set_useGravity(bool value) {
  useGravity_ = value;
  if (HasBody()) system_->world().SetUseGravity(body_, value);
}

void Rigidbody::set_isKinematic(bool value) {
  isKinematic_ = value;
  if (HasBody()) system_->world().SetBodyType(body_, value ? BodyType::Kinematic : BodyType::Dynamic);
}

void Rigidbody::set_constraints(RigidbodyConstraints c) {
  constraints_ = c;
  if (HasBody()) system_->world().SetConstraints(body_, c);
}

// Sets or clears the FreezeRotation bits together and keeps the others, so a frozen position axis
// stays frozen either way.
void Rigidbody::set_freezeRotation(bool value) {
  uint32_t bits = static_cast<uint32_t>(constraints_);
  uint32_t rotation = static_cast<uint32_t>(RigidbodyConstraints::FreezeRotation);
  set_constraints(static_cast<RigidbodyConstraints>(value ? bits | rotation : bits & ~rotation));
}

Vector3 Rigidbody::position() const {
  return HasBody() ? system_->world().GetPosition(body_) : transform()->position();
}

void Rigidbody::set_position(Vector3 p) {
  transform()->set_position(p);
  if (!HasBody()) return;
  system_->world().SetPosition(body_, p);
  writtenVersion_ = transform()->worldVersion();
}

Quaternion Rigidbody::rotation() const {
  return HasBody() ? system_->world().GetRotation(body_) : transform()->rotation();
}

void Rigidbody::set_rotation(Quaternion q) {
  transform()->set_rotation(q);
  if (!HasBody()) return;
  system_->world().SetRotation(body_, q);
  writtenVersion_ = transform()->worldVersion();
}

// Without a body the force is dropped, not saved for later.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (HasBody()) system_->world().AddForce(body_, force, mode);
}

// With a body, the transform is left alone here and the target waits for the next step; without
// one there is no step to wait for, so the transform jumps at once.
void Rigidbody::MovePosition(Vector3 p) {
  if (!HasBody()) {
    transform()->set_position(p);
    return;
  }
  system_->world().MovePosition(body_, p);
  movePositionRequested_ = true;
}

void Rigidbody::MoveRotation(Quaternion q) {
  if (!HasBody()) {
    transform()->set_rotation(q);
    return;
  }
  system_->world().MoveRotation(body_, q);
  moveRotationRequested_ = true;
}

}  // namespace sky
