/*
 * Hands the reward and achievement fields to a visitor as pairs of name and member. The names are
 * plain strings, so renaming a member does not change the name it is visited under. Live progress
 * (state, current score, baseline) goes through the same visitor as the authored values.
 */
#include "game/achievements/Achievements.h"

namespace skyvane {

void Rewards::Fields(sky::FieldVisitor& v) {
  v("rewardID", rewardID);
  v("rewardName", rewardName);
  v("rewardDescription", rewardDescription);
  v("rewardType", rewardType);
  v("rewardIcon", rewardIcon);
  v("rewardValue", rewardValue);
}

void Achievements::Fields(sky::FieldVisitor& v) {
  v("achievementID", achievementID);
  v("achievementName", achievementName);
  v("achievementDescription", achievementDescription);
  v("achievementsType", achievementsType);
  v("achievementState", achievementState);
  v("isIncremental", isIncremental);
  v("saveInGameplay", saveInGameplay);
  v("scoreToAchieve", scoreToAchieve);
  v("currentScore", currentScore);
  v("initialScore", initialScore);
  v("achievementSprite", achievementSprite);
  v("powerupType", powerupType);
  v("obstacleType", obstacleType);
  v("gameplayType", gameplayType);
  v("multipleChecks", multipleChecks);
  v("rewards", rewards);
}

}  // namespace skyvane
