// Clips everything under this object to its rectangle (the screen-aligned bounds of it, not the shape of its
// picture), and optionally hides its own graphic.
#pragma once

#include "platform/core/Component.h"

namespace sky {

class Mask : public Behaviour {
 public:
  bool showMaskGraphic = true;
  void Fields(FieldVisitor& v) override { v("showMaskGraphic", showMaskGraphic); }

 protected:
  friend struct ComponentAccess;
  Mask() = default;
};

}  // namespace sky
