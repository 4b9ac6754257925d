/*
 * Stores the capsule's dimensions, tells the base class about each accepted change and supplies
 * them again through Describe.
 */
#include "platform/physics/CapsuleCollider.h"

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

void CapsuleCollider::set_center(Vector3 c) {
  center_ = c;
  GeometryChanged();
}

void CapsuleCollider::set_radius(float r) {
  radius_ = r;
  GeometryChanged();
}

void CapsuleCollider::set_height(float h) {
  height_ = h;
  GeometryChanged();
}

// A direction outside 0 to 2 is refused before anything is stored: 3 on a default capsule logs a
// warning, keeps 1 and leaves the shape untouched.
void CapsuleCollider::set_direction(int d) {
  if (d < 0 || d > 2) {
    Log::Warning(fmt::format("CapsuleCollider on '{}': direction {} is not 0, 1 or 2; kept {}", GetName(), d,
                             direction_));
    return;
  }
  direction_ = d;
  GeometryChanged();
}

void CapsuleCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("center", center_);
  v("radius", radius_);
  v("height", height_);
  v("direction", direction_);
}

void CapsuleCollider::Describe(ShapeDef& def) const {
  def.type = ShapeType::Capsule;
  def.center = center_;
  def.radius = radius_;
  def.height = height_;
  def.direction = direction_;
}

}  // namespace sky
