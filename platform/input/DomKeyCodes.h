// The browser's physical key names (KeyboardEvent.code: "KeyW", "ArrowLeft", "Numpad7") as our keys. By position,
// like the SDL scancodes the desktop uses: "KeyW" is the key left of "KeyE" whatever the keyboard's language.
#pragma once

#include <string_view>

#include "platform/input/Keyboard.h"

namespace sky {

// False for a code we have no key for (media keys, IME keys, an empty code).
bool DomCodeToKey(std::string_view code, Key& out);

// Standard-mapping gamepad buttons (the W3C Gamepad "standard" layout) by index; -1 past the known ones.
enum class StandardPadButton : int { South, East, West, North, LeftShoulder, RightShoulder, LeftTrigger,
                                     RightTrigger, Select, Start, LeftStick, RightStick, DpadUp, DpadDown,
                                     DpadLeft, DpadRight, Count };

}  // namespace sky
