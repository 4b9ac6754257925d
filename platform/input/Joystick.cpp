/*
 * Creates the joystick's controls once, in the constructor, and tags the main ones with usages.
 */
#include "platform/input/Joystick.h"

#include <string>

namespace sky {

Joystick::Joystick() : InputDevice(kLayout, {}) {
  trigger_ = &AddButton("trigger");
  SetUsages(*trigger_, {"PrimaryTrigger", "PrimaryAction"});
  stick_ = &AddStick("stick");
  SetUsages(*stick_, {"Primary2DMotion"});
  hat_ = &AddDpad("hat");
  SetUsages(*hat_, {"Hatswitch"});
  twist_ = &AddAxis("twist");
  SetUsages(*twist_, {"Twist"});
  for (int i = 0; i < kExtraButtons; ++i) buttons_[i] = &AddButton("button" + std::to_string(i + 2));
}

InputControl* Joystick::button(int n) const {
  if (n == 1) return trigger_;
  // Button 2 is buttons_[0] and button 8 is buttons_[6]; 0, 9 and negative numbers give nullptr.
  return n >= 2 && n < 2 + kExtraButtons ? buttons_[n - 2] : nullptr;
}

}  // namespace sky
