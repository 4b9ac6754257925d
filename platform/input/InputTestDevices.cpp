/*
 * Every helper here ends in QueueValue or QueueTouch, so a control keeps its old value until the
 * system's next update applies the queue. Helpers tied to one kind of device reach it through
 * First, which adds it on demand and records it in added_; Remove and the destructor work from
 * that record. Path-based setters instead look through whatever devices the system already has,
 * including ones added elsewhere. Update keeps its own clock in step with the system's, so both
 * scripted and engine-driven frames can be mixed.
 */
#include "platform/input/InputTestDevices.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputUpdateSystem.h"

namespace sky {

// Starting from the system's clock keeps the first Update from stepping back in time on a system
// that has already run.
InputTestDevices::InputTestDevices(InputSystem& system) : system_(&system), time_(system.time()) {
  InputUpdateSystem::EnsureFor(system);
}

InputTestDevices::~InputTestDevices() {
  // Newest devices go first. added_ holds plain pointers, so a device taken out directly through
  // the system would still be listed here; use Remove instead.
  for (auto it = added_.rbegin(); it != added_.rend(); ++it) system_->RemoveDevice(**it);
}

Keyboard& InputTestDevices::keyboard() { return First(keyboard_); }
Mouse& InputTestDevices::mouse() { return First(mouse_); }
Pen& InputTestDevices::pen() { return First(pen_); }
Touchscreen& InputTestDevices::touchscreen() { return First(touchscreen_); }
Gamepad& InputTestDevices::gamepad() { return First(gamepad_); }
Joystick& InputTestDevices::joystick() { return First(joystick_); }
XRController& InputTestDevices::xrController() { return First(xrController_); }

// The record and the cached slots are cleared before the device goes, so the destructor does not
// remove it twice and the next accessor call adds a fresh one. A device that was added elsewhere
// is simply removed.
void InputTestDevices::Remove(InputDevice& device) {
  added_.erase(std::remove(added_.begin(), added_.end(), &device), added_.end());
  auto forget = [&](auto*& slot) {
    // The slots have different types, so each is converted to the base pointer before the
    // addresses are compared.
    if (slot != nullptr && static_cast<InputDevice*>(slot) == &device) slot = nullptr;
  };
  forget(keyboard_);
  forget(mouse_);
  forget(pen_);
  forget(touchscreen_);
  forget(gamepad_);
  forget(joystick_);
  forget(xrController_);
  system_->RemoveDevice(device);
}

// Naming a key adds the keyboard if there is none yet; the overloads taking a control need its
// device to exist already.
void InputTestDevices::Press(Key key) { system_->QueueValue(keyboard().key(key), 1.0f); }
void InputTestDevices::Release(Key key) { system_->QueueValue(keyboard().key(key), 0.0f); }
void InputTestDevices::Press(const InputControl& button) { system_->QueueValue(button, 1.0f); }
void InputTestDevices::Release(const InputControl& button) { system_->QueueValue(button, 0.0f); }
void InputTestDevices::Set(const InputControl& control, float value) { system_->QueueValue(control, value); }
void InputTestDevices::Set(const InputControl& control, Vector2 value) { system_->QueueValue(control, value); }
void InputTestDevices::Set(const InputControl& control, Vector3 value) { system_->QueueValue(control, value); }
void InputTestDevices::Set(const InputControl& control, Quaternion value) { system_->QueueValue(control, value); }

// Never adds a device: a gamepad path finds nothing until a gamepad exists. Matches from all
// devices are collected, so two gamepads can both answer one path. A path that does not parse and
// one that matches nothing both log an error and return an empty list.
std::vector<InputControl*> InputTestDevices::Resolve(std::string_view text) const {
  std::vector<InputControl*> out;
  InputControlPath path;
  std::string error;
  if (!InputControlPath::Parse(text, path, error)) {
    Log::Error(fmt::format("InputTestDevices: bad control path '{}': {}", text, error));
    return out;
  }
  for (InputDevice* d : system_->devices()) path.FindControls(*d, out);
  if (out.empty()) Log::Error(fmt::format("InputTestDevices: no device has a control at '{}'", text));
  return out;
}

bool InputTestDevices::Set(std::string_view path, float value) {
  std::vector<InputControl*> controls = Resolve(path);
  bool ok = !controls.empty();
  // The queue call stands left of && so that one refusal does not skip the rest: if the first of
  // two controls fails, the second is still queued and the result is false.
  for (InputControl* c : controls) ok = system_->QueueValue(*c, value) && ok;
  return ok;
}

bool InputTestDevices::Set(std::string_view path, Vector2 value) {
  std::vector<InputControl*> controls = Resolve(path);
  bool ok = !controls.empty();
  for (InputControl* c : controls) ok = system_->QueueValue(*c, value) && ok;
  return ok;
}

void InputTestDevices::MoveMouseTo(Vector2 position) {
  Mouse& m = mouse();
  // The motion is measured from the last requested position, not from the control, which still
  // holds its old value until the update. Going from (10, 0) to (20, 0) and then (25, 0) in one
  // frame queues 10 and 5, which add up to the full 15.
  system_->QueueValue(m.delta(), position - mousePosition_);
  system_->QueueValue(m.position(), position);
  mousePosition_ = position;
}

void InputTestDevices::MoveMouseBy(Vector2 delta) { MoveMouseTo(mousePosition_ + delta); }

void InputTestDevices::Scroll(Vector2 notches) { system_->QueueValue(mouse().scroll(), notches); }

void InputTestDevices::BeginTouch(int touchId, Vector2 position, float pressure) {
  system_->QueueTouch(touchscreen(), touchId, TouchPhase::Began, position, pressure);
}

void InputTestDevices::MoveTouch(int touchId, Vector2 position, float pressure) {
  system_->QueueTouch(touchscreen(), touchId, TouchPhase::Moved, position, pressure);
}

void InputTestDevices::EndTouch(int touchId, Vector2 position) {
  // A lifted finger presses on nothing, so ending and canceling both send zero pressure.
  system_->QueueTouch(touchscreen(), touchId, TouchPhase::Ended, position, 0.0f);
}

void InputTestDevices::CancelTouch(int touchId, Vector2 position) {
  system_->QueueTouch(touchscreen(), touchId, TouchPhase::Canceled, position, 0.0f);
}

void InputTestDevices::Update(double seconds) {
  // The system's clock may have been moved on by someone else, such as the frame loop. With time_
  // at 1.0, the system at 3.0 and a step of 0.5, the update runs at 3.5 rather than 1.5.
  time_ = std::max(time_, system_->time()) + seconds;
  system_->Update(time_);
}

}  // namespace sky
