// The progress reports gameplay sends, built in one place: each sender's named operation (a coin collected,
// an obstacle passed, a power-up consumed, the run score) is one call here. Every report is a group report;
// the manager is the game controller's, and without one nothing is sent.
//
// Each call fills the sender's own kept report (reset first) rather than a fresh one: the manager aims a
// report at its matching keys, and a kept report keeps that key's storage, so a sender that reports every
// few frames allocates nothing once warm.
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

// The run's coin count so far (absolute).
void Coins(AchievementConfig& report, float coinScore);
// Moves the baseline of the run without coins.
void ResetNoCoins(AchievementConfig& report, float coinScore);
// One obstacle passed, counted by achievements filtered on `type` (None: any obstacle).
void ObstacleAvoided(AchievementConfig& report, ObstaclesType type);
// One power-up consumed, counted by achievements filtered on `type` (None: any power-up).
void PowerupPickedUp(AchievementConfig& report, PowerupType type);
// The run score as the heads-up display shows it.
void Score(AchievementConfig& report, int64_t rounded);

}  // namespace AchievementReports
}  // namespace skyvane
