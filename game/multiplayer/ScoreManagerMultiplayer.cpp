#include "game/multiplayer/ScoreManagerMultiplayer.h"

#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

void ScoreManagerMultiplayer::Start() {
  BindToAvatar();
  _gameplayControllerMultiplayer = sky::FindObjectOfType<GameplayControllerMultiplayer>();
  // The opponent's copy keeps no score here: the race screen is this player's.
  if (!OwnedHere()) return;
  if (GameplayControllerMultiplayer* race = _gameplayControllerMultiplayer.Get()) {
    race->_scoreManager = this;
    if (!coinText) coinText = race->coinText;
  }
}

bool ScoreManagerMultiplayer::OwnedHere() const {
  const sky::NetworkView* view = GetComponent<sky::NetworkView>();
  return !view || view->IsMine();
}

void ScoreManagerMultiplayer::StartScoreUpdater() { StartCoroutine(RaceScoreRoutine()); }

sky::Routine ScoreManagerMultiplayer::RaceScoreRoutine() {
  for (;;) {
    co_await sky::WaitForSeconds(kRaceScoreInterval);
    Score = transform()->position().z * scoreIncrementMultiplier;
  }
}

void ScoreManagerMultiplayer::ReportCoins(int32_t coins) {
  // The other racer's copy picking up coins here does not count for this player.
  if (!OwnedHere()) return;
  if (GameplayControllerMultiplayer* race = _gameplayControllerMultiplayer.Get()) race->coins = coins;
}

}  // namespace skyvane
