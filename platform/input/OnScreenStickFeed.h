// The logic of an on-screen stick: a drag from where the pointer went down, clamped to `movementRange`, becomes
// a stick value in [-1, 1] on both axes (by default on "<Gamepad>/leftStick", which "Move" is bound to). A
// floating stick is the same thing with its picture moved to the press point; this class does not care.
#pragma once

#include "platform/input/OnScreenControl.h"

namespace sky {

class OnScreenStickFeed {
 public:
  static constexpr const char* kDefaultControlPath = "<Gamepad>/leftStick";

  explicit OnScreenStickFeed(InputSystem& system = InputSystem::Main());

  OnScreenControl& output() { return output_; }
  void Enable() { output_.Enable(); }
  void Disable();

  // In the same units as the pointer positions (UI pixels); values below 1 are raised to 1.
  float movementRange() const { return movementRange_; }
  void SetMovementRange(float range);

  // Pointer positions in the stick's own space. OnDrag returns the knob's offset from its rest position.
  void OnPointerDown(Vector2 pointer);
  Vector2 OnDrag(Vector2 pointer);
  void OnPointerUp();

  bool dragging() const { return dragging_; }
  Vector2 value() const { return value_; }
  Vector2 knobOffset() const { return knobOffset_; }

 private:
  OnScreenControl output_;
  float movementRange_ = 50.0f;
  Vector2 pointerDown_;
  Vector2 knobOffset_;
  Vector2 value_;
  bool dragging_ = false;
};

}  // namespace sky
