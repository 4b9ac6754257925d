// Injected input for tests, bots and headless runs: adds devices on first use, queues key, button, stick, pointer
// and touch changes, and (for tests that own the clock) advances the input update. Headless runs driven by the
// engine's frame loop only queue; the loop runs the update.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Pen.h"
#include "platform/input/Touchscreen.h"
#include "platform/input/XRController.h"

namespace sky {

class InputTestDevices {
 public:
  explicit InputTestDevices(InputSystem& system = InputSystem::Main());
  // Removes every device it added.
  ~InputTestDevices();
  InputTestDevices(const InputTestDevices&) = delete;
  InputTestDevices& operator=(const InputTestDevices&) = delete;

  InputSystem& system() const { return *system_; }

  // The first device of each kind, added on first use.
  Keyboard& keyboard();
  Mouse& mouse();
  Pen& pen();
  Touchscreen& touchscreen();
  Gamepad& gamepad();
  Joystick& joystick();
  XRController& xrController();
  // A further device of a kind (a second gamepad...).
  template <class T>
  T& Add(std::string_view name = {}) {
    T& device = system_->AddDevice<T>(name);
    added_.push_back(&device);
    return device;
  }
  void Remove(InputDevice& device);

  void Press(Key key);
  void Release(Key key);
  void Press(const InputControl& button);
  void Release(const InputControl& button);
  void Set(const InputControl& control, float value);
  void Set(const InputControl& control, Vector2 value);
  void Set(const InputControl& control, Vector3 value);
  void Set(const InputControl& control, Quaternion value);
  // By binding path ("<Gamepad>/leftStick", "<Keyboard>/f") on the system's devices; every matching control is
  // set. False (and a log line) when nothing matches.
  bool Set(std::string_view path, float value);
  bool Set(std::string_view path, Vector2 value);

  // Mouse: a move sets the position and adds the motion to this frame's delta.
  void MoveMouseTo(Vector2 position);
  void MoveMouseBy(Vector2 delta);
  void Scroll(Vector2 notches);

  void BeginTouch(int touchId, Vector2 position, float pressure = 1.0f);
  void MoveTouch(int touchId, Vector2 position, float pressure = 1.0f);
  void EndTouch(int touchId, Vector2 position);
  void CancelTouch(int touchId, Vector2 position);

  // Advances the input clock by `seconds` and runs one input update.
  void Update(double seconds = 1.0 / 60.0);
  double time() const { return time_; }

 private:
  template <class T>
  T& First(T*& slot) {
    if (slot == nullptr) slot = &Add<T>();
    return *slot;
  }
  std::vector<InputControl*> Resolve(std::string_view path) const;

  InputSystem* system_;
  std::vector<InputDevice*> added_;
  Keyboard* keyboard_ = nullptr;
  Mouse* mouse_ = nullptr;
  Pen* pen_ = nullptr;
  Touchscreen* touchscreen_ = nullptr;
  Gamepad* gamepad_ = nullptr;
  Joystick* joystick_ = nullptr;
  XRController* xrController_ = nullptr;
  Vector2 mousePosition_;
  double time_ = 0.0;
};

}  // namespace sky
