// Keys and gamepad buttons that press a button as a click would: "<Keyboard>/escape" on a pause button,
// "<Gamepad>/start" on a resume button. A shortcut works while its button is active and interactable; when
// several share a key, the one on the topmost canvas takes the press, and a press works one shortcut only
// (Escape that opens the pause menu does not also close it).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/input/InputControlPath.h"

namespace sky {

class Button;
class InputControl;

class ButtonShortcut : public Behaviour {
 public:
  // Control paths of the input system.
  std::vector<std::string> bindings;

  // Enabled shortcuts on active objects.
  static const std::vector<ButtonShortcut*>& all();
  // The button this shortcut presses, when it can take a press now.
  Button* PressableButton() const;
  // Whether any bound control of a real (not on-screen) device went down this frame.
  bool WasTriggeredThisFrame();

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  void ParseBindings();

  std::vector<InputControlPath> paths_;
  bool parsed_ = false;
  std::vector<InputControl*> found_;
};

// Once a frame, right after the event system: the topmost pressable shortcut whose key went down clicks.
class ButtonShortcutSystem : public EngineSystem {
 public:
  void OnFrameStart() override;
  int Order() const override { return -850; }

 private:
  std::vector<ButtonShortcut*> pressed_;
};

}  // namespace sky
