#include "game/core/GameController.h"

#include "game/core/AccessibilitySettings.h"
#include "game/core/EventManager.h"
#include "game/core/GameServices.h"

namespace skyvane {

void GameController::Awake() {
  // A scene that holds a game controller can be loaded again (the first scene, on the way back to the
  // menu). The hub that already runs keeps its services and flags; the newcomer removes itself.
  GameController* existing = Current();
  if (existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  SetInstance(this);
  // The menu sets the game mode before it loads a gameplay scene, and the gameplay scene reads it there.
  sky::DontDestroyOnLoad(gameObject());
  _GameConstants = GameConstants::Load();
  sky::Time::set_targetFrameRate(60);
  AccessibilitySettings::Apply();
}

void GameController::Start() {
  sky::GameObject* controllers = sky::GameObject::Create(kControllersName);
  if (!_ApiController) GameServices::Add("APIController", controllers);
  if (!_eventManager) controllers->AddComponent<EventManager>();
  if (!_soundController) GameServices::Add("SoundController", sky::GameObject::Create("SoundController"));
  if (!_leaderBoardManager) GameServices::Add("LeaderBoardManager", sky::GameObject::Create("LeaderBoardManager"));
}

}  // namespace skyvane
