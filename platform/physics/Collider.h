// The base of the box, sphere and capsule colliders. A collider is a shape in the physics world that follows
// its object's transform. It moves with the nearest rigid body on its object or above it; without one it
// stands still until its transform is moved (pooled obstacles are moved that way).
//
// A disabled collider, or one on an inactive object, takes no part in contacts or queries. Disabling it while
// it touches something ends those contacts: the exits are delivered after the next physics step, to the
// objects that are still active. A destroyed collider ends its contacts without exits.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace sky {

class PhysicsSystem;
class Rigidbody;

class Collider : public Behaviour {
 public:
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool value);
  // The body this collider moves with, or nullptr for a collider that stands still.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the collider as the physics world last saw it (empty when inactive).
  Bounds bounds() const;
  ShapeId shapeId() const { return shape_; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider() = default;
  // The shape's kind and unscaled dimensions.
  virtual void Describe(ShapeDef& def) const = 0;
  // Subclasses call this when a dimension changes, so the world sees it at once.
  void GeometryChanged();

 private:
  friend class PhysicsSystem;

  bool isTrigger_ = false;

  PhysicsSystem* system_ = nullptr;
  ShapeId shape_;
  uint32_t slot_ = 0;
  Ref<Rigidbody> attached_;
  uint32_t syncedVersion_ = 0;
  int32_t syncedLayer_ = -1;
  bool poseDirty_ = true;
};

}  // namespace sky
