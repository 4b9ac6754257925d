/*
 * Sorts input devices into prompt kinds by their dynamic type, asking first about the device last
 * used and then, if that gives no answer, about the connected ones.
 */
#include "game/frontend/PromptDevice.h"

#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Pen.h"
#include "platform/input/Touchscreen.h"

namespace skyvane {

namespace {
bool KindOf(const sky::InputDevice* device, PromptDevice& kind) {
  // A null device fails every cast, so the result is false and kind keeps its value.
  if (dynamic_cast<const sky::Keyboard*>(device)) kind = PromptDevice::Keyboard;
  else if (dynamic_cast<const sky::Touchscreen*>(device) || dynamic_cast<const sky::Pen*>(device))
    kind = PromptDevice::Touch;
  else if (dynamic_cast<const sky::Mouse*>(device)) kind = PromptDevice::Mouse;
  else if (dynamic_cast<const sky::Gamepad*>(device) || dynamic_cast<const sky::Joystick*>(device))
    kind = PromptDevice::Gamepad;
  else return false;
  return true;
}
}  // namespace

PromptDevice CurrentPromptDevice() {
  const sky::InputSystem& input = sky::InputSystem::Main();
  PromptDevice kind = PromptDevice::Keyboard;
  if (KindOf(input.lastUsedDevice(), kind)) return kind;
  bool touch = false, pad = false;
  for (const sky::InputDevice* d : input.devices()) {
    // Virtual devices are passed over, so only hardware decides the prompt.
    if (input.IsVirtualDevice(*d)) continue;
    // A keyboard settles the search at once; touch and pad are only noted, since a keyboard may
    // come later in the list. A touchscreen with a gamepad gives Touch.
    if (dynamic_cast<const sky::Keyboard*>(d)) return PromptDevice::Keyboard;
    touch = touch || dynamic_cast<const sky::Touchscreen*>(d);
    pad = pad || dynamic_cast<const sky::Gamepad*>(d);
  }
  if (touch) return PromptDevice::Touch;
  return pad ? PromptDevice::Gamepad : PromptDevice::Keyboard;
}

}  // namespace skyvane
