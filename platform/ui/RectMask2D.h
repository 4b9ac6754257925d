// Clips everything under this object to its rectangle, for drawing and for pointer rays (a scroll list's
// viewport). Clipping uses the rectangle's screen-aligned bounds.
#pragma once

#include "platform/core/Component.h"

namespace sky {

class RectMask2D : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {}

 protected:
  friend struct ComponentAccess;
  RectMask2D() = default;
};

}  // namespace sky
