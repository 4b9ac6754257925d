/*
 * Reads the current value of each key below Key::Count and of five mouse buttons, and queues a
 * zero for those that are not at zero, so that idle controls get no needless events.
 */
#include "platform/input/HeldControls.h"

#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

namespace sky {

void ReleaseHeldControls(InputSystem& system, Keyboard& keyboard, Mouse& mouse) {
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    InputControl& key = keyboard.key(static_cast<Key>(k));
    if (key.ReadValue<float>() != 0.0f) system.QueueValue(key, 0.0f);
  }
  for (InputControl* b : {&mouse.leftButton(), &mouse.rightButton(), &mouse.middleButton(), &mouse.forwardButton(),
                          &mouse.backButton()}) {
    if (b->ReadValue<float>() != 0.0f) system.QueueValue(*b, 0.0f);
  }
}

}  // namespace sky
