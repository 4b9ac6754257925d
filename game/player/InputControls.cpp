/*
 * Tracks one pointer's sideways movement: a press sets the reference point, each held frame stores
 * the change in x, and a release zeroes it.
 */
#include "game/player/InputControls.h"

#include "platform/input/InputSystem.h"
#include "platform/input/Pointer.h"
#include "platform/ui/EventSystem.h"

namespace skyvane {

void InputControls::Start() {
  sky::InputSystem::Main().settings().multiTouchEnabled = false;
  firstTouch_ = true;
}

void InputControls::Update() {
  // A press on a button or a slider belongs to the interface, not to steering.
  if (sky::EventSystem* events = sky::EventSystem::current(); events && events->currentSelectedGameObject()) return;
  sky::Pointer* pointer = sky::InputSystem::Main().GetDevice<sky::Pointer>();
  if (!pointer) return;
  const float x = pointer->position().ReadValue<sky::Vector2>().x;
  if (pointer->press().wasPressedThisFrame()) {
    firstTouch_ = false;
    FingerDown = true;
    // Taking the reference at the press keeps the distance from the previous touch out of the
    // first delta: pressed at 300 and held at 312 gives 12.
    LastPosX = x;
  } else if (pointer->press().isPressed()) {
    MoveDeltaX = x - LastPosX;
    LastPosX = x;
  } else if (pointer->press().wasReleasedThisFrame()) {
    FingerDown = false;
    MoveDeltaX = 0.0f;
  }
}

}  // namespace skyvane
