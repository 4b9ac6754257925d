// Every sound the game plays by name. The first three are music and replace what the music source plays;
// the rest are effects played once on top of each other.
#pragma once

#include <cstdint>
#include <string_view>

namespace skyvane {

enum class AudioType : int32_t {
  menuBg = 0,
  gamePlayBg = 1,
  gameOverBg = 2,
  clickSFX = 3,
  swipeSFX = 4,
  slideSFX = 5,
  jumpSFX = 6,
  doorOpenSFX = 7,
  collectableSFX = 8,
  collisionSFX = 9,
  droneFireSFX = 10,
  BoostPU = 11,
  MagnetPU = 12,
  ShieldPU = 13,
  nftSwitch = 14,
  BackHit = 15,
  ElectricHit = 16,
  BladeHit = 17,
  MetalHit = 18,
  BodyHit = 19,
  DrillHit = 20,
};

inline constexpr int32_t kAudioTypeCount = 21;

// The member's own name, for log lines; "unknown" for a value outside the list.
constexpr std::string_view AudioTypeName(AudioType type) {
  constexpr std::string_view names[kAudioTypeCount] = {
      "menuBg",      "gamePlayBg",     "gameOverBg",   "clickSFX",     "swipeSFX", "slideSFX", "jumpSFX",
      "doorOpenSFX", "collectableSFX", "collisionSFX", "droneFireSFX", "BoostPU",  "MagnetPU", "ShieldPU",
      "nftSwitch",   "BackHit",        "ElectricHit",  "BladeHit",     "MetalHit", "BodyHit",  "DrillHit",
  };
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < kAudioTypeCount ? names[i] : std::string_view("unknown");
}

}  // namespace skyvane
