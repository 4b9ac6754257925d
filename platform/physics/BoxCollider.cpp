/*
 * Stores the box's dimensions and passes each change on through GeometryChanged, while Describe
 * hands them over unscaled whenever the base class asks.
 */
#include "platform/physics/BoxCollider.h"

namespace sky {

void BoxCollider::set_center(Vector3 c) {
  center_ = c;
  GeometryChanged();
}

void BoxCollider::set_size(Vector3 s) {
  size_ = s;
  GeometryChanged();
}

void BoxCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("center", center_);
  v("size", size_);
}

void BoxCollider::Describe(ShapeDef& def) const {
  def.type = ShapeType::Box;
  def.center = center_;
  def.size = size_;
}

}  // namespace sky
