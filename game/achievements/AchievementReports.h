// The progress reports gameplay sends, built in one place: each sender's named operation (a coin collected,
// an obstacle passed, a power-up consumed, the run score) is one call here. Every report is a group report;
// the manager is the game controller's, and without one nothing is sent.
#pragma once

#include <cstdint>

#include "game/achievements/AchievementConfig.h"

namespace skyvane {

class AchievementsManager;

namespace AchievementReports {

// Counts the run's coins only since the last coin: collecting one moves its baseline.
inline constexpr const char* kNoCoinsAchievement = "achv_run_2000_avoid_coins";

// The game controller's achievements manager, or null.
AchievementsManager* Manager();

// The run's coin count so far (absolute). `config` is the sender's reused record, set again before the send.
void Coins(AchievementConfig& config, float coinScore);
// Moves the baseline of the run without coins, through the same record.
void ResetNoCoins(AchievementConfig& config, float coinScore);
// One obstacle passed, counted by achievements filtered on `type` (None: any obstacle).
void ObstacleAvoided(ObstaclesType type);
// One power-up consumed, counted by achievements filtered on `type` (None: any power-up).
void PowerupPickedUp(PowerupType type);
// The run score as the heads-up display shows it.
void Score(int64_t rounded);

}  // namespace AchievementReports
}  // namespace skyvane
