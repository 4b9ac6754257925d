/*
 * Decides which devices satisfy a scheme's requirements, either testing one device or picking a
 * set for a player. Both routes use one matcher, which parses the requirement's path again on each
 * call, so edited requirements take effect at once.
 */
#include "platform/input/InputControlScheme.h"

#include <algorithm>

#include "platform/input/InputControlPath.h"
#include "platform/input/InputDevice.h"

namespace sky {

namespace {
bool RequirementMatches(const InputControlScheme::DeviceRequirement& r, const InputDevice& device) {
  InputControlPath path;
  std::string error;
  // A path that is empty or fails to parse matches no device, and the reason in `error` is
  // dropped.
  if (!InputControlPath::Parse(r.controlPath, path, error) || path.empty()) return false;
  // Must precede the control search, which finds nothing for a device-only path such as
  // "<Keyboard>".
  if (path.parts().size() == 1) return path.MatchesDevice(device);
  std::vector<InputControl*> controls;
  path.FindControls(device, controls);
  return !controls.empty();
}
}  // namespace

// Optional and OR flags play no part here. A scheme without requirements supports no device, yet
// PickDevicesFrom succeeds on it with an empty list.
bool InputControlScheme::SupportsDevice(const InputDevice& device) const {
  return std::any_of(deviceRequirements.begin(), deviceRequirements.end(),
                     [&](const DeviceRequirement& r) { return RequirementMatches(r, device); });
}

InputControlScheme::MatchResult InputControlScheme::PickDevicesFrom(const std::vector<InputDevice*>& available) const {
  MatchResult result;
  result.isSuccessful = true;
  // Requirements come in OR chains: a requirement followed by the ones flagged isOR. One of each chain must hold
  // unless the chain's first requirement is optional.
  size_t i = 0;
  while (i < deviceRequirements.size()) {
    // With requirements A, B (isOR), C, the first pass covers indices 0 to 1 and the next starts
    // at 2.
    size_t end = i + 1;
    while (end < deviceRequirements.size() && deviceRequirements[end].isOR) ++end;
    InputDevice* picked = nullptr;
    // The order of alternatives outranks the order of `available`: a later alternative is tried
    // only when no free device fits the earlier ones.
    for (size_t r = i; r < end && picked == nullptr; ++r) {
      for (InputDevice* device : available) {
        bool used = std::find(result.devices.begin(), result.devices.end(), device) != result.devices.end();
        if (!used && RequirementMatches(deviceRequirements[r], *device)) {
          picked = device;
          break;
        }
      }
    }
    if (picked != nullptr) {
      result.devices.push_back(picked);
    } else if (!deviceRequirements[i].isOptional) {
      // The loop carries on, so a failed result still lists the devices found for other chains.
      result.isSuccessful = false;
    }
    i = end;
  }
  return result;
}

}  // namespace sky
