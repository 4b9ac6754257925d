// The enumerations achievements are authored, grouped and reported with. Stored as 32-bit numbers; where a
// member is used as text (the name of a group of achievements) it is the member's name exactly.
#pragma once

#include <cstdint>
#include <string_view>

namespace skyvane {

enum class AchievementType : int32_t {
  Score = 0,
  Level = 1,
  UnlockCharacter = 2,
  BuyItem = 3,
  Defeat = 4,
  Gameplay = 5,
};

enum class GameplayType : int32_t {
  None = 0,
  CoinPickup = 1,
  PowerupPickup = 2,
  PowerupUse = 3,
  NoOfJumps = 4,
  NoOfSlides = 5,
  GemsPickup = 6,
  AvoidObstacle = 7,
};

enum class AchievementState : int32_t { Active = 0, Completed = 1, Claimed = 2 };

enum class RewardType : int32_t { Coins = 0, Gems = 1, Character = 2 };

// Member names; "unknown" for a value outside the enumeration (bad data groups nowhere).
constexpr std::string_view AchievementTypeName(AchievementType type) {
  constexpr std::string_view names[] = {"Score", "Level", "UnlockCharacter", "BuyItem", "Defeat", "Gameplay"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 6 ? names[i] : std::string_view("unknown");
}

constexpr std::string_view GameplayTypeName(GameplayType type) {
  constexpr std::string_view names[] = {"None",       "CoinPickup", "PowerupPickup", "PowerupUse",
                                        "NoOfJumps",  "NoOfSlides", "GemsPickup",    "AvoidObstacle"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 8 ? names[i] : std::string_view("unknown");
}

}  // namespace skyvane
