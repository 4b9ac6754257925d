/*
 * Maps layout names to concrete device classes and answers whether a name is known. Create builds
 * a fresh device for its caller, while Prototypes keeps one shared instance of each concrete
 * layout. IsKnown asks those instances, so base layouts count as known through the devices that
 * derive from them.
 */
#include "platform/input/InputLayouts.h"

#include "platform/input/Gamepad.h"
#include "platform/input/InputStrings.h"
#include "platform/input/Joystick.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Pen.h"
#include "platform/input/Touchscreen.h"
#include "platform/input/XRController.h"

namespace sky {

namespace {
// Names that IsKnown accepts although Create has no class to build for them.
constexpr const char* kAbstractLayouts[] = {Pointer::kLayout, "TrackedDevice"};
}  // namespace

// The caller owns the result. Only a device's own layout name matches, without regard to case;
// abstract or unknown names give nullptr.
std::unique_ptr<InputDevice> InputLayouts::Create(std::string_view layout) {
  using inputstr::EqualsIgnoreCase;
  if (EqualsIgnoreCase(layout, Keyboard::kLayout)) return std::make_unique<Keyboard>();
  if (EqualsIgnoreCase(layout, Mouse::kLayout)) return std::make_unique<Mouse>();
  if (EqualsIgnoreCase(layout, Pen::kLayout)) return std::make_unique<Pen>();
  if (EqualsIgnoreCase(layout, Touchscreen::kLayout)) return std::make_unique<Touchscreen>();
  if (EqualsIgnoreCase(layout, Gamepad::kLayout)) return std::make_unique<Gamepad>();
  if (EqualsIgnoreCase(layout, Joystick::kLayout)) return std::make_unique<Joystick>();
  if (EqualsIgnoreCase(layout, XRController::kLayout)) return std::make_unique<XRController>();
  return nullptr;
}

bool InputLayouts::IsKnown(std::string_view layout) {
  for (const char* name : kAbstractLayouts) {
    if (inputstr::EqualsIgnoreCase(layout, name)) return true;
  }
  for (const auto& prototype : Prototypes()) {
    if (prototype->IsOfLayout(layout)) return true;
  }
  return false;
}

const std::vector<std::unique_ptr<InputDevice>>& InputLayouts::Prototypes() {
  // Built on the first call and then shared for the life of the program; C++ makes this
  // initialization run once even with several threads.
  static const std::vector<std::unique_ptr<InputDevice>> prototypes = [] {
    std::vector<std::unique_ptr<InputDevice>> out;
    // Each name here needs a branch in Create: otherwise a null entry would land in the list, and
    // IsKnown dereferences entries without a check.
    for (const char* name : {Keyboard::kLayout, Mouse::kLayout, Pen::kLayout, Touchscreen::kLayout, Gamepad::kLayout,
                             Joystick::kLayout, XRController::kLayout}) {
      out.push_back(Create(name));
    }
    return out;
  }();
  return prototypes;
}

}  // namespace sky
