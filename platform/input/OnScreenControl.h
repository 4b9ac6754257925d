// The input side of an on-screen widget: it feeds a value into a device control named by a binding path
// ("<Gamepad>/leftStick", "<Keyboard>/f"), so actions bound to that control react to the widget exactly as to the
// real device. Screen components own one and call it from their pointer handlers.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/input/InputSystem.h"

namespace sky {

class OnScreenControl {
 public:
  explicit OnScreenControl(InputSystem& system = InputSystem::Main());
  ~OnScreenControl();
  OnScreenControl(const OnScreenControl&) = delete;
  OnScreenControl& operator=(const OnScreenControl&) = delete;

  // While enabled, moving to a new path first returns the old control to rest. False (and a log line) when the
  // path does not parse, names no concrete layout, or names no control of it.
  bool SetControlPath(std::string_view path);
  const std::string& controlPath() const { return path_; }

  // Enable attaches to the layout's shared virtual device (creating it if needed); Disable returns the control to
  // rest and lets the device go.
  void Enable();
  void Disable();
  bool enabled() const { return enabled_; }
  InputControl* control() const { return control_; }

  void SendValueToControl(float value);
  void SendValueToControl(Vector2 value);
  void SendDefaultValueToControl();

 private:
  bool Attach();
  void Detach();

  InputSystem* system_;
  std::string path_;
  InputDevice* device_ = nullptr;
  InputControl* control_ = nullptr;
  bool enabled_ = false;
};

}  // namespace sky
