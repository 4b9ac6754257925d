// A capsule: a cylinder with half-sphere caps, `height` long end to end along its `direction` axis
// (0 = x, 1 = y, 2 = z). A height below twice the radius leaves a sphere.
#pragma once

#include "platform/physics/Collider.h"

namespace sky {

class CapsuleCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 c);
  float radius() const { return radius_; }
  void set_radius(float r);
  float height() const { return height_; }
  void set_height(float h);
  int direction() const { return direction_; }
  void set_direction(int d);

  void Fields(FieldVisitor& v) override;

 protected:
  void Describe(ShapeDef& def) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace sky
