/*
 * Fills a sender's kept report and hands it to the current game controller's achievements manager.
 * Public senders look the manager up first and leave the report untouched when there is none.
 * Coins and score go out as absolute totals, while obstacles and power-ups go out as single events
 * to be added.
 */
#include "game/achievements/AchievementReports.h"

#include "game/achievements/AchievementsManager.h"
#include "game/core/GameController.h"

namespace skyvane::AchievementReports {

AchievementsManager* Manager() {
  GameController* hub = GameController::Current();
  return hub ? hub->_AchievementManager.Get() : nullptr;
}

namespace {
// The total is absolute: after a fifth and a sixth coin worth 1 each, the reports carry 5 and then
// 6, not 1 and 1.
void FillCoinReport(AchievementConfig& report, float coinScore) {
  report.Reset();
  report.value = coinScore;
  report.isIncremental = true;
  report.achievementType = AchievementType::Gameplay;
  report.gameplayType = GameplayType::CoinPickup;
  report.valueIncrement = false;
}

// A report of one more event of a gameplay kind, narrowed by its filter.
void SendCounted(AchievementConfig& report, GameplayType gameplayType, PowerupType powerup,
                 ObstaclesType obstacle) {
  // Looked up per call, so no manager pointer outlives its controller here. Passing three
  // obstacles sends the value 1 three times.
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  report.Reset();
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

void Coins(AchievementConfig& report, float coinScore) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  FillCoinReport(report, coinScore);
  achievements->UpdateAchievementProgress(report);
}

void ResetNoCoins(AchievementConfig& report, float coinScore) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  FillCoinReport(report, coinScore);
  // Must follow FillCoinReport, whose Reset clears the key.
  report.key = kNoCoinsAchievement;
  achievements->ResetAchievementProgress(report);
}

void ObstacleAvoided(AchievementConfig& report, ObstaclesType type) {
  SendCounted(report, GameplayType::AvoidObstacle, PowerupType::None, type);
}

void PowerupPickedUp(AchievementConfig& report, PowerupType type) {
  SendCounted(report, GameplayType::PowerupPickup, type, ObstaclesType::None);
}

void Score(AchievementConfig& report, int64_t rounded) {
  AchievementsManager* achievements = Manager();
  if (!achievements) return;
  report.Reset();
  report.achievementType = AchievementType::Score;
  report.gameplayType = GameplayType::None;
  // A float holds whole numbers exactly up to 16,777,216; larger scores are rounded to the nearest
  // one it can hold.
  report.value = static_cast<float>(rounded);
  report.isIncremental = true;
  report.valueIncrement = false;
  achievements->UpdateAchievementProgress(report);
}

}  // namespace skyvane::AchievementReports
