#include "game/multiplayer/ScoreManagerMultiplayer.h"

#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

void ScoreManagerMultiplayer::Start() {
  BindToAvatar();
  _gameplayControllerMultiplayer = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  // The opponent's copy keeps no score here: the race screen is this player's.
  const sky::NetworkView* view = GetComponent<sky::NetworkView>();
  if (view && !view->IsMine()) return;
  if (GameplayControllerMultiplayer* race = _gameplayControllerMultiplayer.Get()) race->_scoreManager = this;
}

void ScoreManagerMultiplayer::StartScoreUpdater() { StartCoroutine(RaceScoreRoutine()); }

sky::Routine ScoreManagerMultiplayer::RaceScoreRoutine() {
  for (;;) {
    co_await sky::WaitForSeconds(kRaceScoreInterval);
    Score = transform()->position().z * scoreIncrementMultiplier;
  }
}

void ScoreManagerMultiplayer::ReportCoins(int32_t coins) {
  if (GameplayControllerMultiplayer* race = _gameplayControllerMultiplayer.Get()) race->coins = coins;
}

}  // namespace skyvane
