// A control scheme: a named binding group plus the devices a player needs for it ("Keyboard&Mouse" needs a
// keyboard and a mouse). Used to pick devices for a player and to mask bindings to one way of playing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sky {

class InputDevice;

struct InputControlScheme {
  struct DeviceRequirement {
    std::string controlPath;  // "<Keyboard>"
    bool isOptional = false;
    bool isOR = false;  // an alternative to the requirement before it
  };
  struct MatchResult {
    bool isSuccessful = false;
    std::vector<InputDevice*> devices;  // one per satisfied requirement, in order
  };

  std::string name;
  std::string bindingGroup;
  std::vector<DeviceRequirement> deviceRequirements;

  bool SupportsDevice(const InputDevice& device) const;
  // Picks one device for each requirement from `available` (a device serves once). Fails when a required
  // device (or every alternative of an OR chain) is missing.
  MatchResult PickDevicesFrom(const std::vector<InputDevice*>& available) const;
};

}  // namespace sky
