#pragma once

#include "platform/input/InputDevice.h"

namespace sky {

// A gamepad with the usual face: two sticks (each with up/down/left/right halves), a d-pad, four face buttons
// named by compass direction (also "a"/"b"/"x"/"y" and "cross"/"circle"/"square"/"triangle"), shoulders, analog
// triggers, stick presses, start and select. Stick values are exactly what the source wrote: the SDL backend
// applies the dead zone of physical pads, so injected and on-screen values read back unchanged.
class Gamepad : public InputDevice {
 public:
  static constexpr const char* kLayout = "Gamepad";
  Gamepad();

  InputControl& leftStick() const { return *leftStick_; }
  InputControl& rightStick() const { return *rightStick_; }
  InputControl& dpad() const { return *dpad_; }
  InputControl& buttonSouth() const { return *buttonSouth_; }
  InputControl& buttonEast() const { return *buttonEast_; }
  InputControl& buttonWest() const { return *buttonWest_; }
  InputControl& buttonNorth() const { return *buttonNorth_; }
  InputControl& leftShoulder() const { return *leftShoulder_; }
  InputControl& rightShoulder() const { return *rightShoulder_; }
  InputControl& leftTrigger() const { return *leftTrigger_; }
  InputControl& rightTrigger() const { return *rightTrigger_; }
  InputControl& leftStickButton() const { return *leftStickButton_; }
  InputControl& rightStickButton() const { return *rightStickButton_; }
  InputControl& startButton() const { return *start_; }
  InputControl& selectButton() const { return *select_; }

 private:
  InputControl* leftStick_ = nullptr;
  InputControl* rightStick_ = nullptr;
  InputControl* dpad_ = nullptr;
  InputControl* buttonSouth_ = nullptr;
  InputControl* buttonEast_ = nullptr;
  InputControl* buttonWest_ = nullptr;
  InputControl* buttonNorth_ = nullptr;
  InputControl* leftShoulder_ = nullptr;
  InputControl* rightShoulder_ = nullptr;
  InputControl* leftTrigger_ = nullptr;
  InputControl* rightTrigger_ = nullptr;
  InputControl* leftStickButton_ = nullptr;
  InputControl* rightStickButton_ = nullptr;
  InputControl* start_ = nullptr;
  InputControl* select_ = nullptr;
};

}  // namespace sky
