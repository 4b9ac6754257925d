/*
 * Moves a waking root object into the race scene when that scene is valid; a child stays with its
 * parent.
 */
#include "game/multiplayer/KeepInRaceScene.h"

#include "game/multiplayer/RaceProtocol.h"

namespace skyvane {

void KeepInRaceScene::Awake() {
  if (transform()->parent()) return;
  sky::Scene race = sky::SceneManager::GetSceneByName(race::kRaceScene);
  if (race.IsValid() && gameObject()->scene() != race) sky::SceneManager::MoveGameObjectToScene(gameObject(), race);
}

}  // namespace skyvane
