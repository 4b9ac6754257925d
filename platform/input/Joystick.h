#pragma once

#include "platform/input/InputDevice.h"

namespace sky {

// A flight stick: the stick, its trigger, a hat switch, a twist axis and numbered extra buttons.
class Joystick : public InputDevice {
 public:
  static constexpr const char* kLayout = "Joystick";
  static constexpr int kExtraButtons = 7;  // "button2" .. "button8"
  Joystick();

  InputControl& stick() const { return *stick_; }
  InputControl& trigger() const { return *trigger_; }
  InputControl& hat() const { return *hat_; }
  InputControl& twist() const { return *twist_; }
  // Button n (2..8) of the stick; the trigger is button 1.
  InputControl* button(int n) const;

 private:
  InputControl* stick_ = nullptr;
  InputControl* trigger_ = nullptr;
  InputControl* hat_ = nullptr;
  InputControl* twist_ = nullptr;
  InputControl* buttons_[kExtraButtons] = {};
};

}  // namespace sky
