// The two numbers of a single-player run: the distance score, counted from where the avatar was when
// scoring began (after the tutorial, if one runs) and refreshed every 0.1 s of game time, and the coin count,
// which grows by the coin multiplier per coin. Both are shown on the heads-up display; the distance score is
// also reported to the achievements.
#pragma once

#include <cstdint>

#include "game/achievements/AchievementConfig.h"
#include "game/player/IRunScore.h"
#include "platform/core/Core.h"

namespace sky {
class Text;
}

namespace skyvane {

class GameplayController;
class PlayerMovement;

class ScoreManager : public sky::Behaviour, public IRunScore {
 public:
  sky::Ref<sky::Transform> playerTransform;
  float Score = 0.0f;
  float coinScore = 0.0f;
  sky::Ref<sky::Text> scoreText;
  sky::Ref<sky::Text> coinText;
  // Score points per 10 units of distance.
  int32_t scoreIncrementFactor = 10;
  sky::Ref<PlayerMovement> playerMovement;
  sky::Ref<sky::GameObject> TwoXUI;
  float scoreIncrementMultiplier = 0.0f;
  float coinMultiplier = 1.0f;
  sky::Ref<GameplayController> _gameplayController;

  // One more collected coin.
  void UpdateCoinText() override;
  void SetCoinMultiplier(float value) { coinMultiplier = value; }
  float GetCoinsValue() const override { return coinScore; }
  float GetScoreValue() const override { return Score; }
  // Starts the score routine; called when the run starts.
  virtual void StartScoreUpdater();

  // The displayed form of a score: the nearest whole number, halves to even, as plain digits.
  static int64_t RoundedScore(float score);

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr float kScoreInterval = 0.1f;

 protected:
  // Fetches the avatar's transform and movement, and starts the score when the run starts.
  void BindToAvatar();
  // The coin count, once it reads as a whole number, for the controller that reports it.
  virtual void ReportCoins(int32_t coins);

 private:
  sky::Routine ScoreRoutine();
  // The avatar's z in the frame the session started in.
  double RunZ() const;
  // The score report to the achievements: the run score as the heads-up display shows it.
  void ScoreAddAchievement(int64_t rounded);

  // The score report, sent ten times a second, kept so sending it allocates nothing.
  AchievementConfig scoreReport_;
};

}  // namespace skyvane
