// A rigid body on an object: the physics world moves it and writes its pose back to the transform after each
// step. Colliders on the object and below it (down to the next body) move with it.
//
// Setting the transform of a dynamic body teleports it; a kinematic body moved by its transform (or by
// MovePosition) sweeps from where it was, so triggers on the way notice it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace sky {

class PhysicsSystem;

class Rigidbody : public Component {
 public:
  Vector3 velocity() const;
  void set_velocity(Vector3 v);
  // Radians per second about the world axes.
  Vector3 angularVelocity() const;
  void set_angularVelocity(Vector3 w);
  float mass() const { return mass_; }
  void set_mass(float m);
  float drag() const { return drag_; }
  void set_drag(float d);
  // Drag along single world axes, on top of drag().
  Vector3 axisDrag() const { return axisDrag_; }
  void set_axisDrag(Vector3 d);
  float angularDrag() const { return angularDrag_; }
  void set_angularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void set_useGravity(bool value);
  bool isKinematic() const { return isKinematic_; }
  void set_isKinematic(bool value);
  RigidbodyConstraints constraints() const { return constraints_; }
  void set_constraints(RigidbodyConstraints c);
  bool freezeRotation() const { return HasAny(constraints_, RigidbodyConstraints::FreezeRotation); }
  void set_freezeRotation(bool value);

  // The body's pose in the world. Setting it teleports the body and its transform.
  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);

  // Acts on the next physics step: forces and accelerations over the step, impulses and velocity changes at
  // its start. Kinematic bodies ignore forces.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) { AddForce({x, y, z}, mode); }
  // Goes there over the next physics step, meeting what is on the way.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  BodyId bodyId() const { return body_; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsSystem;
  bool HasBody() const;

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  Vector3 axisDrag_;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;

  PhysicsSystem* system_ = nullptr;
  BodyId body_;
  uint32_t slot_ = 0;
  // Values set before the body exists.
  Vector3 velocity_;
  Vector3 angularVelocity_;
  uint32_t writtenVersion_ = 0;
  // What the game asked to move this step; the rest of the pose still follows the transform.
  bool movePositionRequested_ = false;
  bool moveRotationRequested_ = false;
};

}  // namespace sky
