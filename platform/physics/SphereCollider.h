/*
 * A collider shaped as a sphere, held as a centre and radius before scaling, one unit across
 * unless changed.
 */
#pragma once

#include "platform/physics/Collider.h"

namespace sky {

class SphereCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c);
  float radius() const { return radius_; }
  void set_radius(float r);

  void Fields(FieldVisitor& v) override;

 protected:
  void Describe(ShapeDef& def) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace sky
