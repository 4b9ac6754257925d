// The common face of mice, pens and touchscreens: a position in window pixels (origin bottom-left, y up), the
// movement since the last frame, and a press. Bindings on "<Pointer>/..." match all three.
#pragma once

#include "platform/input/InputDevice.h"

namespace sky {

class Pointer : public InputDevice {
 public:
  static constexpr const char* kLayout = "Pointer";

  InputControl& position() const { return *position_; }
  InputControl& delta() const { return *delta_; }
  InputControl& press() const { return *press_; }

 protected:
  Pointer(std::string_view layoutName) : InputDevice(layoutName, {kLayout}) {}

  InputControl* position_ = nullptr;
  InputControl* delta_ = nullptr;
  InputControl* press_ = nullptr;
};

}  // namespace sky
