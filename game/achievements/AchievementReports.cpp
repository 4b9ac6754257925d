#include "game/achievements/AchievementReports.h"

#include "game/achievements/AchievementsManager.h"
#include "game/core/GameController.h"

namespace skyvane::AchievementReports {

AchievementsManager* Manager() {
  GameController* hub = GameController::Current();
  return hub ? hub->_AchievementManager.Get() : nullptr;
}

namespace {
void SetCoinReport(AchievementConfig& config, float coinScore) {
  config.value = coinScore;
  config.isIncremental = true;
  config.achievementType = AchievementType::Gameplay;
  config.gameplayType = GameplayType::CoinPickup;
  config.valueIncrement = false;
  config.powerupType = PowerupType::None;
  config.obstaclesType = ObstaclesType::None;
}

void SendCounted(GameplayType gameplayType, PowerupType powerup, ObstaclesType obstacle) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  AchievementConfig report;
  report.value = 1.0f;
  report.isIncremental = true;
  report.valueIncrement = true;
  report.achievementType = AchievementType::Gameplay;
  report.gameplayType = gameplayType;
  report.powerupType = powerup;
  report.obstaclesType = obstacle;
  achievements->UpdateAchievementProgress(report);
}
}  // namespace

void Coins(AchievementConfig& config, float coinScore) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  config.key.clear();
  SetCoinReport(config, coinScore);
  achievements->UpdateAchievementProgress(config);
}

void ResetNoCoins(AchievementConfig& config, float coinScore) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  config.key = kNoCoinsAchievement;
  SetCoinReport(config, coinScore);
  achievements->ResetAchievementProgress(config);
}

void ObstacleAvoided(ObstaclesType type) { SendCounted(GameplayType::AvoidObstacle, PowerupType::None, type); }

void PowerupPickedUp(PowerupType type) { SendCounted(GameplayType::PowerupPickup, type, ObstaclesType::None); }

void Score(int64_t rounded) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  AchievementConfig report;
  report.achievementType = AchievementType::Score;
  report.gameplayType = GameplayType::None;
  report.value = static_cast<float>(rounded);
  report.isIncremental = true;
  report.valueIncrement = false;
  achievements->UpdateAchievementProgress(report);
}

}  // namespace skyvane::AchievementReports
