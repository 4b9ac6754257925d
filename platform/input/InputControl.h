// One control of an input device (a key, a stick, a stick's "up" half, a touch's position...). Controls form a
// tree under their device and read their value straight from the device's state block, so derived controls
// ("leftStick/up", "anyKey") never go stale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputValue.h"

namespace sky {

class InputDevice;

enum class InputControlKind : uint8_t { Button, Axis, Integer, Vector2, Stick, Dpad, Vector3, Quaternion, Touch };

const char* InputControlKindName(InputControlKind kind);

class InputControl {
 public:
  InputControl(const InputControl&) = delete;
  InputControl& operator=(const InputControl&) = delete;

  const std::string& name() const { return name_; }
  // "/Gamepad1/leftStick/up": for logs and debugging (allocates).
  std::string path() const;
  InputControlKind kind() const { return kind_; }
  InputValueType valueType() const { return valueType_; }
  InputDevice& device() const { return *device_; }
  InputControl* parent() const { return parent_; }
  const std::vector<InputControl*>& children() const { return children_; }
  const std::vector<std::string>& usages() const { return usages_; }
  const std::vector<std::string>& aliases() const { return aliases_; }
  // Index in InputDevice::allControls(), which is how queued events name their target.
  int index() const { return index_; }

  bool HasUsage(std::string_view usage) const;
  // Name or alias, without regard to case.
  bool MatchesName(std::string_view name) const;
  bool MatchesNamePattern(std::string_view pattern) const;
  InputControl* FindChild(std::string_view name) const;

  // Stored controls take values from events; derived ones ("up" of a stick, "anyKey") only read.
  bool writable() const { return writable_; }
  // Delta-style controls (pointer delta, scroll, touch delta): events add up within one update and the value
  // returns to zero at the start of the next.
  bool accumulates() const { return accumulates_; }
  bool isButton() const { return kind_ == InputControlKind::Button; }

  InputValue ReadValue() const;
  // The value at the start of the current input update (before this update's events).
  InputValue ReadPreviousValue() const;
  template <class T>
  T ReadValue() const {
    T out{};
    ReadValue().TryGet(out);
    return out;
  }
  float magnitude() const;

  // Press queries with the system's press point, for any one-float control.
  bool isPressed() const;
  bool wasPressedThisFrame() const;
  bool wasReleasedThisFrame() const;

 private:
  friend class InputDevice;
  enum class Source : uint8_t { Stored, PositivePart, NegativePart, DpadVector, DpadAxis, MaxOfRange, MaxOfPair };

  InputControl() = default;
  InputValue Read(const float* state) const;
  float MagnitudeIn(const float* state) const;
  float PressPoint() const;

  std::string name_;
  std::vector<std::string> usages_;
  std::vector<std::string> aliases_;
  std::vector<InputControl*> children_;
  InputDevice* device_ = nullptr;
  InputControl* parent_ = nullptr;
  InputControlKind kind_ = InputControlKind::Button;
  InputValueType valueType_ = InputValueType::Float;
  Source source_ = Source::Stored;
  bool writable_ = false;
  bool accumulates_ = false;
  int index_ = -1;
  int offset_ = 0;   // first float of the state this control reads
  int offset2_ = 0;  // second operand (MaxOfPair, DpadAxis negative side, Touch press)
  int count_ = 0;    // MaxOfRange length
};

}  // namespace sky
