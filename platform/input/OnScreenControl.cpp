/*
 * Feeds a widget's values into one control of a shared virtual device. A path is first checked
 * against a throwaway probe device; enabling looks the control up again on the acquired device and
 * keeps it, so a send only has to queue a value. Disabling goes the other way: rest value first,
 * then release. Sends do nothing while no control is attached.
 */
#include "platform/input/OnScreenControl.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputLayouts.h"
#include "platform/input/InputUpdateSystem.h"

namespace sky {

OnScreenControl::OnScreenControl(InputSystem& system) : system_(&system) {}

OnScreenControl::~OnScreenControl() { Disable(); }

bool OnScreenControl::SetControlPath(std::string_view path) {
  // A button feeds its path again each time it is switched on; one checked already needs no probe device.
  if (!path_.empty() && path == path_) return true;
  InputControlPath parsed;
  std::string error;
  if (!InputControlPath::Parse(path, parsed, error)) {
    Log::Error(fmt::format("On-screen control: bad control path '{}': {}", path, error));
    return false;
  }
  std::unique_ptr<InputDevice> probe = InputLayouts::Create(parsed.deviceLayout());
  if (probe == nullptr) {
    Log::Error(fmt::format("On-screen control: '{}' must start with a concrete device layout such as <Gamepad>", path));
    return false;
  }
  std::vector<InputControl*> found;
  parsed.FindControls(*probe, found, /*ignoreDeviceUsages=*/true);
  // Only the first match is tested and later fed, so a path that matches several controls drives
  // just one of them.
  if (found.empty() || !found.front()->writable()) {
    Log::Error(fmt::format("On-screen control: '{}' names no control that can be set", path));
    return false;
  }
  bool wasEnabled = enabled_;
  if (wasEnabled) Disable();
  path_ = std::string(path);
  if (wasEnabled) Enable();
  return true;
}

void OnScreenControl::Enable() {
  if (enabled_) return;
  if (path_.empty()) {
    Log::Error("On-screen control: enabled without a control path; it feeds nothing");
    return;
  }
  // A failed attach leaves enabled_ false, so Enable can be tried again and Disable has nothing to
  // undo.
  enabled_ = Attach();
  InputUpdateSystem::EnsureFor(*system_);
}

void OnScreenControl::Disable() {
  if (!enabled_) return;
  // The rest value needs control_, which Detach clears; in the other order the control would keep
  // its last value.
  SendDefaultValueToControl();
  Detach();
  enabled_ = false;
}

bool OnScreenControl::Attach() {
  InputControlPath parsed;
  std::string error;
  if (!InputControlPath::Parse(path_, parsed, error)) return false;
  device_ = system_->AcquireVirtualDevice(parsed.deviceLayout());
  if (device_ == nullptr) return false;
  std::vector<InputControl*> found;
  parsed.FindControls(*device_, found, /*ignoreDeviceUsages=*/true);
  if (found.empty()) {
    // The device is already acquired at this point, so failing without a release would leave it
    // held.
    Detach();
    return false;
  }
  control_ = found.front();
  return true;
}

void OnScreenControl::Detach() {
  InputDevice* device = device_;
  device_ = nullptr;
  control_ = nullptr;
  if (device != nullptr && system_->FindDevice(device->deviceId()) == device) system_->ReleaseVirtualDevice(*device);
}

void OnScreenControl::SendValueToControl(float value) {
  if (control_ != nullptr) system_->QueueValue(*control_, value);
}

void OnScreenControl::SendValueToControl(Vector2 value) {
  if (control_ != nullptr) system_->QueueValue(*control_, value);
}

void OnScreenControl::SendDefaultValueToControl() {
  if (control_ == nullptr) return;
  if (control_->valueType() == InputValueType::Vector2) {
    system_->QueueValue(*control_, Vector2{});
  } else if (control_->valueType() == InputValueType::Float) {
    system_->QueueValue(*control_, 0.0f);
  }
}

}  // namespace sky
