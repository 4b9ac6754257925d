/*
 * Owns the input devices and carries queued events to them and then to the registered action
 * assets. The Queue methods only store events; devices take them in Update, which resets per-frame
 * values, applies the events and dispatches each one, then runs timeouts. Assets can call back in
 * the middle of this, so while updating_ is set, removed devices wait in pendingRemoval_ and
 * unregistered assets leave a null slot. Events queued from such a callback land in queue_ for the
 * next Update.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputLayouts.h"
#include "platform/input/InputStrings.h"
#include "platform/input/Touchscreen.h"

namespace sky {

InputSystem::InputSystem() {
  // Enough for a busy frame of mouse motion and touches; the queues keep their capacity from then on.
  queue_.reserve(256);
  processing_.reserve(256);
}

InputSystem::~InputSystem() {
  for (InputActionAsset* asset : assets_) {
    if (asset != nullptr) asset->Detach();
  }
  // The devices are destroyed after this body, so they must stop pointing at this system first.
  for (auto& device : devices_) device->system_ = nullptr;
}

InputSystem& InputSystem::Main() {
  static InputSystem system;
  return system;
}

void InputSystem::Adopt(std::unique_ptr<InputDevice> device, std::string_view name) {
  std::string base = name.empty() ? device->layout() : std::string(name);
  std::string unique = base;
  // The search ignores case and the first number is 1: with "Gamepad" taken, the next ones become
  // "Gamepad1" and "Gamepad2".
  for (int n = 1; FindDevice(unique) != nullptr; ++n) unique = base + std::to_string(n);
  device->name_ = unique;
  device->system_ = this;
  device->deviceId_ = nextDeviceId_++;
  deviceList_.push_back(device.get());
  devices_.push_back(std::move(device));
  // The observer hears first, so a recorder already knows the device if an asset's rebuild queues
  // an event for it.
  if (observer_ != nullptr) observer_->OnDeviceAdded(*deviceList_.back());
  NotifyDevicesChanged(nullptr);
}

InputDevice* InputSystem::AddDevice(std::string_view layout, std::string_view name) {
  std::unique_ptr<InputDevice> device = InputLayouts::Create(layout);
  if (device == nullptr) {
    Log::Error(fmt::format("Input: cannot create a device of layout '{}' ({})", layout,
                           InputLayouts::IsKnown(layout) ? "it is abstract" : "unknown layout"));
    return nullptr;
  }
  InputDevice* raw = device.get();
  Adopt(std::move(device), name);
  return raw;
}

// Shares one virtual device per layout and counts its users. Each successful call needs one
// ReleaseVirtualDevice; the last release removes the device.
InputDevice* InputSystem::AcquireVirtualDevice(std::string_view layout) {
  for (VirtualDevice& v : virtual_) {
    if (inputstr::EqualsIgnoreCase(v.device->layout(), layout)) {
      ++v.users;
      return v.device;
    }
  }
  std::unique_ptr<InputDevice> device = InputLayouts::Create(layout);
  if (device == nullptr) {
    Log::Error(fmt::format("Input: no on-screen device of layout '{}' ({})", layout,
                           InputLayouts::IsKnown(layout) ? "it is abstract" : "unknown layout"));
    return nullptr;
  }
  InputDevice* raw = device.get();
  // Listed before Adopt, so IsVirtualDevice is already true when the observer and the assets are
  // told.
  virtual_.push_back({raw, 1});
  Adopt(std::move(device), "OnScreen" + raw->layout());
  return raw;
}

void InputSystem::ReleaseVirtualDevice(InputDevice& device) {
  for (VirtualDevice& v : virtual_) {
    if (v.device == &device && --v.users == 0) {
      RemoveDevice(device);  // also drops it from virtual_
      // RemoveDevice may have erased from virtual_, so the loop must not go on.
      return;
    }
  }
}

bool InputSystem::IsVirtualDevice(const InputDevice& device) const {
  return std::any_of(virtual_.begin(), virtual_.end(), [&](const VirtualDevice& v) { return v.device == &device; });
}

void InputSystem::RemoveDevice(InputDevice& device) {
  auto it = std::find(deviceList_.begin(), deviceList_.end(), &device);
  if (it == deviceList_.end()) return;
  // Update's loops and the callbacks around this call may still use the device, so its destruction
  // waits. It is listed once, since a second Detach would get a dead reference.
  if (updating_) {
    if (std::find(pendingRemoval_.begin(), pendingRemoval_.end(), &device) == pendingRemoval_.end())
      pendingRemoval_.push_back(&device);
    return;
  }
  Detach(device);
}

// Takes the device out of the lists and then destroys it, so the caller's reference is dead on
// return.
void InputSystem::Detach(InputDevice& device) {
  if (lastUsed_ == &device) lastUsed_ = nullptr;
  std::erase_if(virtual_, [&](const VirtualDevice& v) { return v.device == &device; });
  deviceList_.erase(std::remove(deviceList_.begin(), deviceList_.end(), &device), deviceList_.end());
  // Assets rebuild without it (cancelling what it drove) while the device is still alive.
  NotifyDevicesChanged(&device);
  // Comes after the notification, to catch events queued during the rebuild as well, and before
  // the erase below, which ends the device whose id is read here.
  std::erase_if(queue_, [&](const InputEvent& e) { return e.deviceId == device.deviceId(); });
  auto owned = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.get() == &device; });
  if (owned != devices_.end()) devices_.erase(owned);
}

InputDevice* InputSystem::FindDevice(int deviceId) const {
  for (InputDevice* d : deviceList_) {
    if (d->deviceId() == deviceId) return d;
  }
  return nullptr;
}

InputDevice* InputSystem::FindDevice(std::string_view name) const {
  for (InputDevice* d : deviceList_) {
    if (inputstr::EqualsIgnoreCase(d->name(), name)) return d;
  }
  return nullptr;
}

void InputSystem::Register(InputActionAsset* asset) { assets_.push_back(asset); }

void InputSystem::Unregister(InputActionAsset* asset) {
  auto it = std::find(assets_.begin(), assets_.end(), asset);
  if (it == assets_.end()) return;
  if (updating_) {
    *it = nullptr;  // the update loop is walking the list; compact when it ends
    assetsRemoved_ = true;
  } else {
    assets_.erase(it);
  }
}

void InputSystem::NotifyDevicesChanged(const InputDevice*) {
  // By index, because an asset registered from a callback can make the vector grow; null slots are
  // assets unregistered during Update.
  for (size_t i = 0; i < assets_.size(); ++i) {
    if (assets_[i] != nullptr) assets_[i]->OnDevicesChanged();
  }
}

bool InputSystem::QueueControl(const InputControl& control, InputValueType type, const float* values, double time) {
  InputDevice& device = control.device();
  if (device.system() != this) {
    Log::Error(fmt::format("Input: control '{}' belongs to a device outside this input system", control.path()));
    return false;
  }
  if (!control.writable()) {
    Log::Error(fmt::format("Input: control '{}' is derived from other controls and cannot be set", control.path()));
    return false;
  }
  // No conversion is done: a float sent to a Vector2 control is refused.
  if (control.valueType() != type) {
    Log::Error(fmt::format("Input: control '{}' takes a {}, not a {}", control.path(),
                           InputValueTypeName(control.valueType()), InputValueTypeName(type)));
    return false;
  }
  InputEvent e;
  e.type = InputEvent::Type::SetValue;
  e.deviceId = device.deviceId();
  e.controlIndex = control.index();
  e.time = time;
  for (int i = 0; i < 4; ++i) e.value[i] = values[i];
  Enqueue(e);
  return true;
}

bool InputSystem::QueueValue(const InputControl& control, float value, double time) {
  // Every value travels as four floats; the unused ones are zero.
  float v[4] = {value, 0, 0, 0};
  return QueueControl(control, InputValueType::Float, v, time);
}

bool InputSystem::QueueValue(const InputControl& control, Vector2 value, double time) {
  float v[4] = {value.x, value.y, 0, 0};
  return QueueControl(control, InputValueType::Vector2, v, time);
}

bool InputSystem::QueueValue(const InputControl& control, Vector3 value, double time) {
  float v[4] = {value.x, value.y, value.z, 0};
  return QueueControl(control, InputValueType::Vector3, v, time);
}

bool InputSystem::QueueValue(const InputControl& control, Quaternion value, double time) {
  float v[4] = {value.x, value.y, value.z, value.w};
  return QueueControl(control, InputValueType::Quaternion, v, time);
}

bool InputSystem::QueueTouch(const Touchscreen& screen, int touchId, TouchPhase phase, Vector2 position,
                             float pressure, double time) {
  if (screen.system() != this) {
    Log::Error("Input: touch queued for a touchscreen outside this input system");
    return false;
  }
  if (phase == TouchPhase::None) {
    Log::Error("Input: a touch event needs a phase");
    return false;
  }
  InputEvent e;
  e.type = InputEvent::Type::Touch;
  e.deviceId = screen.deviceId();
  e.touchId = touchId;
  e.touchPhase = phase;
  e.time = time;
  // Touch events put the position in the first two slots and the pressure in the third.
  e.value[0] = position.x;
  e.value[1] = position.y;
  e.value[2] = pressure;
  Enqueue(e);
  return true;
}

// Skips the checks of QueueValue and QueueTouch, so the caller must see to it that the event fits
// the device, as InputReplayer does.
void InputSystem::QueueEvent(const InputEvent& event) { Enqueue(event); }

void InputSystem::Enqueue(const InputEvent& event) {
  queue_.push_back(event);
  if (observer_ != nullptr) observer_->OnEventQueued(event);
}

void InputSystem::Dispatch(InputDevice& device, double time) {
  for (size_t i = 0; i < assets_.size(); ++i) {
    if (assets_[i] != nullptr) assets_[i]->OnDeviceChanged(device, time);
  }
}

void InputSystem::Update(double time) {
  if (updating_) {
    Log::Error("Input: Update called from inside an input callback; ignored");
    return;
  }
  updating_ = true;
  ++updateCount_;
  time_ = std::max(time, time_);  // the input clock never runs backwards

  for (size_t i = 0; i < assets_.size(); ++i) {
    if (assets_[i] != nullptr) assets_[i]->EnsureResolved();
  }
  // A new input frame: deltas and tap pulses of the last frame return to rest (actions see that as a change).
  for (size_t i = 0; i < deviceList_.size(); ++i) {
    InputDevice* device = deviceList_[i];
    // BeginUpdate's result decides whether the assets hear of the reset, so a device with nothing
    // to report causes no dispatch.
    if (device->BeginUpdate()) Dispatch(*device, time_);
  }
  for (size_t i = 0; i < assets_.size(); ++i) {
    if (assets_[i] != nullptr) assets_[i]->RunInitialChecks(time_);
  }

  // Callbacks add to queue_ while the loop below reads processing_, so the two must be separate;
  // an event queued now waits for the next Update.
  processing_.swap(queue_);
  heldBack_.clear();
  for (const InputEvent& event : processing_) {
    InputDevice* device = FindDevice(event.deviceId);
    if (device == nullptr) continue;  // it was removed after the event was queued
    // The device can still be found until Update ends, but it gets no more events.
    if (std::find(pendingRemoval_.begin(), pendingRemoval_.end(), device) != pendingRemoval_.end()) continue;
    // A release that would undo this update's press (a click or tap between two frames) waits for the next
    // update, and so does everything after it from the same device, so the device's events keep their order.
    const bool held = std::find(heldBack_.begin(), heldBack_.end(), device) != heldBack_.end();
    // For press, release, move from one device, the press is applied now and the other two wait;
    // other devices go on.
    if (held || device->UndoesChangeThisUpdate(event)) {
      if (!held) heldBack_.push_back(device);
      // Pushed directly, not through Enqueue, or the observer would record the event twice.
      queue_.push_back(event);
      continue;
    }
    // A negative time means now, and a future one is cut back: at time_ 5.0, -1 gives 5.0, 4.98
    // stays and 5.2 gives 5.0.
    double at = event.time < 0.0 ? time_ : std::min(event.time, time_);
    device->ApplyEvent(event, at);
    device->lastEventUpdate_ = updateCount_;
    // An on-screen device does not count as the last used one.
    if (device->IsActuation(event) && !IsVirtualDevice(*device)) lastUsed_ = device;
    Dispatch(*device, at);
  }
  processing_.clear();

  // Runs after the events, so one that was applied in this Update is seen before a timeout is
  // judged.
  for (size_t i = 0; i < assets_.size(); ++i) {
    if (assets_[i] != nullptr) assets_[i]->RunTimeouts(time_);
  }
  // Cleared before the clean-up, so an Unregister made from Detach below erases its entry at once.
  updating_ = false;

  if (assetsRemoved_) {
    // No loop of this Update is walking the list any more, so the null slots can go.
    std::erase(assets_, nullptr);
    assetsRemoved_ = false;
  }
  if (!pendingRemoval_.empty()) {
    std::vector<InputDevice*> removals;
    removals.swap(pendingRemoval_);
    for (InputDevice* device : removals) Detach(*device);
  }
}

}  // namespace sky
