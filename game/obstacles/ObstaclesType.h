// The obstacle kinds that achievements can single out. Avoid reports and achievement definitions store these
// values as numbers.
#pragma once

#include <cstdint>

namespace skyvane {

enum class ObstaclesType : int32_t { None = 0, Pulser = 1, Slicker = 2, Jackhammer = 3, Bullet = 4 };

}  // namespace skyvane
