// Binding paths: "<Gamepad>/leftStick/up", "<XRController>{LeftHand}/{Primary2DAxis}", "*/{Submit}",
// "<Touchscreen>/touch*/position". The first part picks devices (by layout, device usage or name), each further
// part picks one level of controls (by name or alias with '*' wildcards, by usage, or by control kind).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sky {

class InputControl;
class InputDevice;

class InputControlPath {
 public:
  struct Part {
    std::string layout;               // from "<...>"
    std::vector<std::string> usages;  // from "{...}"
    std::string name;                 // may hold '*'; empty when the part only has a layout or usages
  };

  // Fills `out` or returns false with a reason in `error`. An empty text is a valid, empty path.
  static bool Parse(std::string_view text, InputControlPath& out, std::string& error);

  const std::string& text() const { return text_; }
  bool empty() const { return parts_.empty(); }
  const std::vector<Part>& parts() const { return parts_; }
  // The device layout named by the first part, or empty.
  const std::string& deviceLayout() const;

  bool MatchesDevice(const InputDevice& device, bool ignoreDeviceUsages = false) const;
  // Appends every control of `device` the path names. A path with only a device part names no control.
  void FindControls(const InputDevice& device, std::vector<InputControl*>& out, bool ignoreDeviceUsages = false) const;

 private:
  std::string text_;
  std::vector<Part> parts_;
};

}  // namespace sky
