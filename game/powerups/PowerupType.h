// The power-up kinds. The heads-up bars, the invincibility set and the achievement filters all key on these
// values, and authored assets store them as numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace skyvane {

enum class PowerupType : int32_t {
  None = 0,
  SpeedIncrease = 1,
  QuantumPulse = 2,
  Shield = 3,
  Magnet = 4,
  DoubleCoins = 5,
  MineBomb = 6,
  PowerSnatching = 7,
};

inline constexpr int32_t kPowerupTypeCount = 8;

// The member's own name, for log lines; "unknown" for a value outside the list.
constexpr std::string_view PowerupTypeName(PowerupType type) {
  constexpr std::string_view names[kPowerupTypeCount] = {"None",   "SpeedIncrease", "QuantumPulse", "Shield",
                                                         "Magnet", "DoubleCoins",   "MineBomb",     "PowerSnatching"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < kPowerupTypeCount ? names[i] : std::string_view("unknown");
}

}  // namespace skyvane
