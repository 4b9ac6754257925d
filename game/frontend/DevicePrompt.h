// A text that speaks of the controls of the device the player is using: one wording for the keyboard (and
// mouse), one for a gamepad, one for touch. It changes as soon as the player picks up another device.
#pragma once

#include <string>

#include "game/frontend/PromptDevice.h"
#include "platform/core/Core.h"

namespace skyvane {

class DevicePrompt : public sky::Behaviour {
 public:
  std::string keyboardText;
  // Empty: the keyboard's wording.
  std::string gamepadText;
  std::string touchText;

  // The wording for a kind of device.
  const std::string& TextFor(PromptDevice device) const;

  void OnEnable() override;
  void Update() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void Show(PromptDevice device);
  PromptDevice shown_ = PromptDevice::Keyboard;
  bool hasShown_ = false;
};

// Shows an element (through its canvas group's alpha) only for the kinds of device that use it: an on-screen
// stick for touch and mouse, not for the keyboard. Its object stays active and keeps taking presses, so the
// game's own switching of it holds and a finger or the mouse still finds it.
class DeviceVisibility : public sky::Behaviour {
 public:
  bool keyboard = true;
  bool mouse = true;
  bool gamepad = true;
  bool touch = true;

  bool VisibleFor(PromptDevice device) const;

  void OnEnable() override;
  void Update() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void Apply(PromptDevice device);
  PromptDevice shown_ = PromptDevice::Keyboard;
  bool hasShown_ = false;
};

}  // namespace skyvane
