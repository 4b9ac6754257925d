// Which kind of device the player is using now, so prompts name the right controls ("Hold W / ↑ / Space",
// "Push the left stick up", "Drag the stick up") and on-screen sticks show only to those who steer with them.
#pragma once

#include <cstdint>

namespace skyvane {

enum class PromptDevice : int32_t { Keyboard = 0, Mouse = 1, Gamepad = 2, Touch = 3 };

// The kind of the hardware device last actuated; before any, the keyboard when there is one, then touch.
PromptDevice CurrentPromptDevice();

}  // namespace skyvane
