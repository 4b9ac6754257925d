// The four ways an obstacle (or a punch) can shove the avatar. Obstacles keep lists of these values, so the
// numbers are part of their authored settings.
#pragma once

#include <cstdint>

namespace skyvane {

enum class PushDirection : int32_t { Up = 0, Left = 1, Right = 2, Back = 3 };

}  // namespace skyvane
