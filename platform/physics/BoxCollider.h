/*
 * A box-shaped collider that holds only its centre and size, a unit box by default, and leaves the
 * shape's lifetime to Collider.
 */
#pragma once

#include "platform/physics/Collider.h"

namespace sky {

class BoxCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c);
  Vector3 size() const { return size_; }
  void set_size(Vector3 s);

  void Fields(FieldVisitor& v) override;

 protected:
  void Describe(ShapeDef& def) const override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one();
};

}  // namespace sky
