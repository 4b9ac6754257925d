// Achievement and reward definitions: data assets authored one per achievement. An achievement asset also
// carries its live progress; the loaded asset is shared for the life of the app, so the progress is too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/achievements/AchievementTypes.h"
#include "game/obstacles/ObstaclesType.h"
#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"
#include "platform/ui/Sprite.h"

namespace skyvane {

class Rewards : public sky::DataAsset {
 public:
  std::string rewardID;
  std::string rewardName;
  std::string rewardDescription;
  RewardType rewardType = RewardType::Coins;
  sky::SpritePtr rewardIcon;
  // Number of coins, or the item's amount.
  int32_t rewardValue = 0;

  void ResetData() {}
  void Fields(sky::FieldVisitor& v) override;
};

class Achievements : public sky::DataAsset {
 public:
  // Unique key; every table of the achievements manager is keyed by it.
  std::string achievementID;
  std::string achievementName;
  std::string achievementDescription;
  AchievementType achievementsType = AchievementType::Score;
  AchievementState achievementState = AchievementState::Active;
  // Only incremental achievements are counted by group reports.
  bool isIncremental = false;
  // Every progress change is saved at once; otherwise only completion and claiming are.
  bool saveInGameplay = false;
  float scoreToAchieve = 0.0f;
  float currentScore = 0.0f;
  // The baseline absolute reports are measured from.
  float initialScore = 0.0f;
  // Shown in the pop-up.
  sky::SpritePtr achievementSprite;
  // Filters: a report counts only when both equal the report's own.
  PowerupType powerupType = PowerupType::None;
  ObstaclesType obstacleType = ObstaclesType::None;
  // What the achievement counts; None counts by `achievementsType` instead.
  GameplayType gameplayType = GameplayType::None;
  // Progress is measured from a baseline that can be moved (for example since the last coin).
  bool multipleChecks = false;
  std::vector<std::shared_ptr<Rewards>> rewards;

  void ResetData() {
    currentScore = 0.0f;
    initialScore = 0.0f;
    achievementState = AchievementState::Active;
  }
  void SetInitialValue() { initialScore = currentScore; }

  // The name of the group that counts this achievement.
  std::string_view GroupName() const {
    return gameplayType != GameplayType::None ? GameplayTypeName(gameplayType) : AchievementTypeName(achievementsType);
  }

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
