// The race twin of the run's score: coins count the same way and go to the race controller, and the distance
// score is simply how far along the track the avatar is, refreshed every 0.25 s; it is neither shown nor
// reported to the achievements (a race counts none).
#pragma once

#include "game/run/ScoreManager.h"

namespace skyvane {

class GameplayControllerMultiplayer;

class ScoreManagerMultiplayer : public ScoreManager {
 public:
  static constexpr float kRaceScoreInterval = 0.25f;

  sky::Ref<GameplayControllerMultiplayer> _gameplayControllerMultiplayer;

  void StartScoreUpdater() override;
  void Start() override;

 protected:
  void ReportCoins(int32_t coins) override;

 private:
  sky::Routine RaceScoreRoutine();
  bool OwnedHere() const;
};

}  // namespace skyvane
