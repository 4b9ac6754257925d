// The menu's user button: opens the login overlay. It goes through the overlay's one instance, which outlives
// the menu it was first loaded with (a later menu's own copy removes itself), so the button works on every
// visit to the menu.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class OpenLoginOverlay : public sky::Behaviour {
 public:
  void Open();

 protected:
  friend struct sky::ComponentAccess;
  OpenLoginOverlay() = default;
};

}  // namespace skyvane
