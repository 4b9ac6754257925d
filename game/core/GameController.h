// The one long-lived hub: slots for the long-lived services, the run flags and the selected game mode.
// Services store themselves in their slot when they are created; on its first frame the hub creates the
// ones still missing.
#pragma once

#include <memory>

#include "game/core/GameConstants.h"
#include "game/core/GameModes.h"
#include "game/core/SingletonComponent.h"
#include "platform/core/Core.h"

namespace skyvane {

class APIController;
class SoundController;
class EventManager;
class AchievementsManager;
class PanelsManager;
class LeaderBoardManager;
class SaveData;
class GameplayController;
class ControlsManager;

class GameController : public SingletonComponent<GameController> {
 public:
  sky::Ref<APIController> _ApiController;
  std::shared_ptr<GameConstants> _GameConstants;
  sky::Ref<SoundController> _soundController;
  sky::Ref<EventManager> _eventManager;
  sky::Ref<AchievementsManager> _AchievementManager;
  sky::Ref<PanelsManager> _PanelsManager;
  sky::Ref<LeaderBoardManager> _leaderBoardManager;
  sky::Ref<SaveData> _saveDataManager;
  bool isGameStarted = false;
  bool isGameOver = false;
  bool isPlayerLoggedIn = false;
  sky::Ref<GameplayController> _gameplayController;
  bool isTutorial = false;
  GameModes selectedGameMode = GameModes::Endless;
  sky::Ref<ControlsManager> m_ControlsManager;
  int32_t totaltotalDownloadedNimbrels = 0;

  bool NFTDownloaded() const { return totaltotalDownloadedNimbrels > 2; }

  void Awake() override;
  void Start() override;

  static constexpr const char* kControllersName = "Controllers";

 protected:
  friend struct sky::ComponentAccess;
  GameController() = default;
};

}  // namespace skyvane
