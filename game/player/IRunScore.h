// The run's score (game/run's ScoreManager, on the player object) as the player's components use it.
#pragma once

namespace skyvane {

class IRunScore {
 public:
  virtual ~IRunScore() = default;
  // One more collected coin.
  virtual void UpdateCoinText() = 0;
  virtual float GetCoinsValue() const = 0;
  virtual float GetScoreValue() const = 0;
};

}  // namespace skyvane
