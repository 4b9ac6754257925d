/*
 * Builds the controls of a gamepad. The constructor adds each one through the InputDevice base and
 * keeps its address for the header's accessors, which dereference it unchecked, so the base must
 * keep the controls in place.
 */
#include "platform/input/Gamepad.h"

namespace sky {

Gamepad::Gamepad() : InputDevice(kLayout, {}) {
  leftStick_ = &AddStick("leftStick");
  SetUsages(*leftStick_, {"Primary2DMotion"});
  rightStick_ = &AddStick("rightStick");
  SetUsages(*rightStick_, {"Secondary2DMotion"});
  dpad_ = &AddDpad("dpad");
  SetUsages(*dpad_, {"Hatswitch"});
  buttonSouth_ = &AddButton("buttonSouth");
  SetUsages(*buttonSouth_, {"PrimaryAction", "Submit"});
  SetAliases(*buttonSouth_, {"a", "cross"});
  buttonEast_ = &AddButton("buttonEast");
  SetUsages(*buttonEast_, {"Back", "Cancel"});
  SetAliases(*buttonEast_, {"b", "circle"});
  buttonWest_ = &AddButton("buttonWest");
  SetUsages(*buttonWest_, {"SecondaryAction"});
  SetAliases(*buttonWest_, {"x", "square"});
  buttonNorth_ = &AddButton("buttonNorth");
  SetAliases(*buttonNorth_, {"y", "triangle"});
  leftShoulder_ = &AddButton("leftShoulder");
  rightShoulder_ = &AddButton("rightShoulder");
  // Triggers are button controls too, but the browser backend queues fractions between 0 and 1 on
  // them.
  leftTrigger_ = &AddButton("leftTrigger");
  rightTrigger_ = &AddButton("rightTrigger");
  SetUsages(*rightTrigger_, {"SecondaryTrigger"});
  // The control's name differs from its accessor, leftStickButton().
  leftStickButton_ = &AddButton("leftStickPress");
  rightStickButton_ = &AddButton("rightStickPress");
  start_ = &AddButton("start");
  SetUsages(*start_, {"Menu"});
  select_ = &AddButton("select");
}

}  // namespace sky
