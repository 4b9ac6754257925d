// The count of achievements unlocked in the session that the run keeps for its final score (game/run's
// GameplayController): the achievements manager adds one at each completion.
#pragma once

namespace skyvane {

class IAchievementCounter {
 public:
  virtual ~IAchievementCounter() = default;
  virtual void IncreaseAchievement() = 0;
};

}  // namespace skyvane
