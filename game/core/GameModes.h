// The two ways to play and the platforms the game was built for. Stored as 32-bit integers.
#pragma once

#include <cstdint>

namespace skyvane {

enum class GameModes : int32_t { Endless = 0, Multiplayer = 1 };

enum class PlateForm : int32_t { Android = 0, IPhone = 1, WebGL = 2 };

}  // namespace skyvane
