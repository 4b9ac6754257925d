/*
 * Holds two components that follow the device in use in the same way: OnEnable applies the current
 * device at once, and Update compares it with shown_ each frame and acts only on a change.
 * DevicePrompt sets the text on its own object, DeviceVisibility the alpha of its canvas group.
 */
#include "game/frontend/DevicePrompt.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

namespace skyvane {

const std::string& DevicePrompt::TextFor(PromptDevice device) const {
  switch (device) {
    case PromptDevice::Gamepad: return gamepadText.empty() ? keyboardText : gamepadText;
    case PromptDevice::Touch: return touchText.empty() ? keyboardText : touchText;
    // The mouse has no wording of its own and shares the keyboard's, which is returned even when
    // empty.
    case PromptDevice::Keyboard:
    case PromptDevice::Mouse: break;
  }
  return keyboardText;
}

void DevicePrompt::Show(PromptDevice device) {
  shown_ = device;
  hasShown_ = true;
  if (sky::Text* text = GetComponent<sky::Text>()) text->set_text(TextFor(device));
}

void DevicePrompt::OnEnable() { Show(CurrentPromptDevice()); }

void DevicePrompt::Update() {
  const PromptDevice now = CurrentPromptDevice();
  if (!hasShown_ || now != shown_) Show(now);
}

void DevicePrompt::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("keyboardText", keyboardText);
  v("gamepadText", gamepadText);
  v("touchText", touchText);
}

bool DeviceVisibility::VisibleFor(PromptDevice device) const {
  switch (device) {
    case PromptDevice::Keyboard: return keyboard;
    case PromptDevice::Mouse: return mouse;
    case PromptDevice::Gamepad: return gamepad;
    case PromptDevice::Touch: return touch;
  }
  // Reached only by a value outside the four kinds, which leaves the element visible.
  return true;
}

void DeviceVisibility::Apply(PromptDevice device) {
  // Recorded before the group is looked up, so an object without one is not searched again until
  // the device changes.
  shown_ = device;
  hasShown_ = true;
  sky::CanvasGroup* group = GetComponent<sky::CanvasGroup>();
  if (!group) return;
  group->set_alpha(VisibleFor(device) ? 1.0f : 0.0f);
}

void DeviceVisibility::OnEnable() { Apply(CurrentPromptDevice()); }

void DeviceVisibility::Update() {
  const PromptDevice now = CurrentPromptDevice();
  if (!hasShown_ || now != shown_) Apply(now);
}

void DeviceVisibility::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("keyboard", keyboard);
  v("mouse", mouse);
  v("gamepad", gamepad);
  v("touch", touch);
}

}  // namespace skyvane
