// The device layouts the input system knows, by name: creating a device from a layout name (on-screen controls ask
// for "Gamepad"), and one prototype device per concrete layout so a binding path can be checked when a definition
// is loaded, before any such device is connected.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/input/InputDevice.h"

namespace sky {

class InputLayouts {
 public:
  // Any layout name a path may use, abstract ones ("Pointer", "TrackedDevice") included.
  static bool IsKnown(std::string_view layout);
  // A new device of a concrete layout; nullptr for abstract or unknown names.
  static std::unique_ptr<InputDevice> Create(std::string_view layout);
  static const std::vector<std::unique_ptr<InputDevice>>& Prototypes();
};

}  // namespace sky
