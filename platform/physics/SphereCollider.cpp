/*
 * Keeps a sphere's centre and radius; setters store the value before calling GeometryChanged, and
 * Describe copies both unscaled into the shape definition.
 */
#include "platform/physics/SphereCollider.h"

namespace sky {

void SphereCollider::set_center(Vector3 c) {
  center_ = c;
  GeometryChanged();
}

void SphereCollider::set_radius(float r) {
  radius_ = r;
  GeometryChanged();
}

void SphereCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("center", center_);
  v("radius", radius_);
}

void SphereCollider::Describe(ShapeDef& def) const {
  def.type = ShapeType::Sphere;
  def.center = center_;
  def.radius = radius_;
}

}  // namespace sky
