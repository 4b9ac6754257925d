/*
 * Computes control values on demand from a device's flat float arrays. A read picks floats by the
 * control's offsets and combines them according to its source. Magnitudes and press tests build on
 * that read and can run on the current state or the previous one; comparing the two is how press
 * and release edges are found. The name, alias and usage checks serve lookups and ignore case.
 */
#include "platform/input/InputControl.h"

#include <algorithm>
#include <cmath>

#include "platform/input/InputDevice.h"
#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"

namespace sky {

const char* InputControlKindName(InputControlKind kind) {
  switch (kind) {
    case InputControlKind::Button: return "Button";
    case InputControlKind::Axis: return "Axis";
    case InputControlKind::Integer: return "Integer";
    case InputControlKind::Vector2: return "Vector2";
    case InputControlKind::Stick: return "Stick";
    case InputControlKind::Dpad: return "Dpad";
    case InputControlKind::Vector3: return "Vector3";
    case InputControlKind::Quaternion: return "Quaternion";
    case InputControlKind::Touch: return "Touch";
  }
  return "?";
}

std::string InputControl::path() const {
  std::string out = name_;
  // Walks towards the root and puts each parent's name in front, so the names come out from the
  // outermost control inwards; the device name is added last.
  for (const InputControl* p = parent_; p != nullptr; p = p->parent_) out = p->name_ + "/" + out;
  return "/" + device_->name() + "/" + out;
}

bool InputControl::HasUsage(std::string_view usage) const {
  return std::any_of(usages_.begin(), usages_.end(),
                     [&](const std::string& u) { return inputstr::EqualsIgnoreCase(u, usage); });
}

bool InputControl::MatchesName(std::string_view name) const {
  if (inputstr::EqualsIgnoreCase(name_, name)) return true;
  return std::any_of(aliases_.begin(), aliases_.end(),
                     [&](const std::string& a) { return inputstr::EqualsIgnoreCase(a, name); });
}

bool InputControl::MatchesNamePattern(std::string_view pattern) const {
  // Only a pattern with '*' goes through glob matching; anything else has to equal the name or an
  // alias in full.
  if (pattern.find('*') == std::string_view::npos) return MatchesName(pattern);
  if (inputstr::GlobMatchIgnoreCase(pattern, name_)) return true;
  return std::any_of(aliases_.begin(), aliases_.end(),
                     [&](const std::string& a) { return inputstr::GlobMatchIgnoreCase(pattern, a); });
}

InputControl* InputControl::FindChild(std::string_view name) const {
  for (InputControl* child : children_) {
    if (child->MatchesName(name)) return child;
  }
  return nullptr;
}

namespace {
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

InputValue InputControl::Read(const float* s) const {
  InputValue value = InputValue::Default(valueType_);
  switch (source_) {
    case Source::Stored: {
      // The value type decides how many floats are copied. The last branch takes all remaining
      // types as four floats wide, so a new type of another width needs its own case here.
      int n = valueType_ == InputValueType::Float     ? 1
              : valueType_ == InputValueType::Vector2 ? 2
              : valueType_ == InputValueType::Vector3 ? 3
                                                      : 4;
      for (int i = 0; i < n; ++i) value.v[i] = s[offset_ + i];
      break;
    }
    // The two halves split one signed float: at -0.6 the positive part reads 0 and the negative
    // part 0.6.
    case Source::PositivePart: value.v[0] = Clamp01(s[offset_]); break;
    case Source::NegativePart: value.v[0] = Clamp01(-s[offset_]); break;
    case Source::DpadVector: {
      // A d-pad is digital: each direction counts once pressed, and diagonals have length 1 like a stick's.
      float pp = PressPoint();
      // The four directions sit in consecutive floats in the order up, down, left, right.
      float up = s[offset_] >= pp ? 1.0f : 0.0f, down = s[offset_ + 1] >= pp ? 1.0f : 0.0f;
      float left = s[offset_ + 2] >= pp ? 1.0f : 0.0f, right = s[offset_ + 3] >= pp ? 1.0f : 0.0f;
      float x = right - left, y = up - down;
      // Opposites have already cancelled here, so up, left and right held together give (0, 1) and
      // are not scaled down as a diagonal.
      if (x != 0.0f && y != 0.0f) {
        x *= 0.70710678f;
        y *= 0.70710678f;
      }
      value.v[0] = x;
      value.v[1] = y;
      break;
    }
    // Unlike the vector case, this subtracts the raw values without a press point: 1 against 0.25
    // gives 0.75.
    case Source::DpadAxis: value.v[0] = s[offset_] - s[offset2_]; break;
    case Source::MaxOfRange: {
      // Starting at 0 makes an empty range, or one with only negative values, read as 0.
      float m = 0.0f;
      for (int i = 0; i < count_; ++i) m = std::max(m, s[offset_ + i]);
      value.v[0] = m;
      break;
    }
    case Source::MaxOfPair: value.v[0] = std::max(s[offset_], s[offset2_]); break;
  }
  return value;
}

float InputControl::MagnitudeIn(const float* s) const {
  // A touch is measured by the single press float at its second offset, not by the value it reads.
  if (kind_ == InputControlKind::Touch) return s[offset2_];
  return Read(s).Magnitude();
}

InputValue InputControl::ReadValue() const { return Read(device_->state_.data()); }
InputValue InputControl::ReadPreviousValue() const { return Read(device_->previous_.data()); }
float InputControl::magnitude() const { return MagnitudeIn(device_->state_.data()); }

float InputControl::PressPoint() const {
  const InputSystem* system = device_->system();
  // A device without a system has no settings to ask, so 0.5 stands in.
  return system != nullptr ? system->settings().defaultButtonPressPoint : 0.5f;
}

bool InputControl::isPressed() const { return magnitude() >= PressPoint(); }

bool InputControl::wasPressedThisFrame() const {
  float pp = PressPoint();
  // The value must cross the press point between the two states. With a press point of 0.5, going
  // from 0.3 to 0.5 counts because the threshold itself is pressed, while 0.6 to 0.9 does not.
  return MagnitudeIn(device_->previous_.data()) < pp && MagnitudeIn(device_->state_.data()) >= pp;
}

bool InputControl::wasReleasedThisFrame() const {
  float pp = PressPoint();
  // The mirror case is strict on the lower side: 0.9 to 0.5 is still held, 0.5 to 0.49 is a
  // release.
  return MagnitudeIn(device_->previous_.data()) >= pp && MagnitudeIn(device_->state_.data()) < pp;
}

}  // namespace sky
