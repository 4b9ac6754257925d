// The logic of an on-screen button: pressed while the pointer holds it, fed into a button control named by a
// path (the fire button feeds "<Keyboard>/f", which "Shoot" is bound to).
#pragma once

#include "platform/input/OnScreenControl.h"

namespace sky {

class OnScreenButtonFeed {
 public:
  explicit OnScreenButtonFeed(InputSystem& system = InputSystem::Main()) : output_(system) {}

  OnScreenControl& output() { return output_; }
  void Enable() { output_.Enable(); }
  void Disable() {
    pressed_ = false;
    output_.Disable();
  }

  void OnPointerDown() {
    pressed_ = true;
    output_.SendValueToControl(1.0f);
  }
  void OnPointerUp() {
    if (!pressed_) return;
    pressed_ = false;
    output_.SendValueToControl(0.0f);
  }
  bool pressed() const { return pressed_; }

 private:
  OnScreenControl output_;
  bool pressed_ = false;
};

}  // namespace sky
