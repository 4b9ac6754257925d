#pragma once

#include "platform/input/InputDevice.h"

namespace sky {

// A tracked hand controller: pose, primary 2D axis, trigger and grip. The desktop has none; the layout exists so
// XR bindings parse and resolve, and tests or a future XR backend can add one (with a "LeftHand"/"RightHand" usage).
class XRController : public InputDevice {
 public:
  static constexpr const char* kLayout = "XRController";
  XRController();

  InputControl& devicePosition() const { return *devicePosition_; }
  InputControl& deviceRotation() const { return *deviceRotation_; }
  InputControl& primary2DAxis() const { return *primary2DAxis_; }
  InputControl& trigger() const { return *trigger_; }
  InputControl& triggerPressed() const { return *triggerPressed_; }
  InputControl& grip() const { return *grip_; }
  InputControl& primaryButton() const { return *primaryButton_; }

 private:
  InputControl* devicePosition_ = nullptr;
  InputControl* deviceRotation_ = nullptr;
  InputControl* primary2DAxis_ = nullptr;
  InputControl* trigger_ = nullptr;
  InputControl* triggerPressed_ = nullptr;
  InputControl* grip_ = nullptr;
  InputControl* primaryButton_ = nullptr;
};

}  // namespace sky
