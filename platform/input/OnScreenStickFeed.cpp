/*
 * Turns a pointer drag into a stick value and hands it to an on-screen control, resetting both
 * when the pointer lifts.
 */
#include "platform/input/OnScreenStickFeed.h"

namespace sky {

OnScreenStickFeed::OnScreenStickFeed(InputSystem& system) : output_(system) {
  output_.SetControlPath(kDefaultControlPath);
}

void OnScreenStickFeed::Disable() {
  dragging_ = false;
  knobOffset_ = {};
  value_ = {};
  output_.Disable();
}

// The floor of 1 keeps OnDrag from dividing by zero.
void OnScreenStickFeed::SetMovementRange(float range) { movementRange_ = range < 1.0f ? 1.0f : range; }

void OnScreenStickFeed::OnPointerDown(Vector2 pointer) {
  dragging_ = true;
  pointerDown_ = pointer;
  knobOffset_ = {};
  value_ = {};
}

Vector2 OnScreenStickFeed::OnDrag(Vector2 pointer) {
  if (!dragging_) return knobOffset_;
  knobOffset_ = Vector2::ClampMagnitude(pointer - pointerDown_, movementRange_);
  // With a range of 50, a drag of (60, 80) is clamped to (30, 40) and gives (0.6, 0.8).
  value_ = knobOffset_ / movementRange_;
  output_.SendValueToControl(value_);
  return knobOffset_;
}

void OnScreenStickFeed::OnPointerUp() {
  if (!dragging_) return;
  dragging_ = false;
  knobOffset_ = {};
  value_ = {};
  output_.SendValueToControl(Vector2{});
}

}  // namespace sky
