// One two-player race in the "GameplayMultiplayer" scene: the countdown to a start time both devices read on
// the network clock, the binding of the two avatars, the live race position, the end of the race, the win or
// lose sequence and the end screen.
//
// Who won is the room server's word, not either device's: the first finisher's "GameEnded" goes through the
// server, which stamps its sender and hands it to both devices in one order, and the first such call either
// device hears decides the race on both. A call whose sender is not a racer here, or whose sender's avatar is
// nowhere near the finish, is dropped with a log line. The controller also keeps the spawner duty (the room
// property "Spawner"): the device that holds it draws the track's objects, and hands it on when the other
// racer pulls ahead, so exactly one device spawns at any moment.
#pragma once

#include <cstdint>
#include <string>

#include "game/player/IRaceController.h"
#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"

namespace sky {
class Camera;
class Image;
class RawImage;
class Text;
class ModelAsset;
}  // namespace sky

namespace skyvane {

class LoadingHelper;
class MultiplayerHandler;
class ObjectsSpawnerMultiplayer;
class PlayerInteractions;
class RaceOverController;
class ScoreManagerMultiplayer;
namespace Multiplayer {
class RaceBarController;
}

class GameplayControllerMultiplayer : public sky::Behaviour, public sky::IRpcReceiver, public IRaceController {
 public:
  // ---- scene objects ----
  sky::Ref<sky::GameObject> joystick;
  sky::Ref<sky::GameObject> gameoverScreen;
  sky::Ref<sky::Text> OverTitle;
  sky::Ref<sky::Text> OverInfoTitle;
  std::string Won_TitleStr = "Congratulations !";
  std::string Won_TitleInfoStr = "Winner";
  std::string Fail_TitleStr = "You've lost the race! keep trying and come back stronger !";
  std::string Fail_TitleInfoStr = "Failed";
  sky::Ref<sky::GameObject> TitleLight_Won;
  sky::Ref<sky::GameObject> TitleLight_Fail;
  sky::Ref<sky::GameObject> Description_fail;
  sky::Ref<sky::GameObject> TotalTimeTakenObj;
  sky::Ref<sky::GameObject> PositionObj;
  // Shown on the end screen unless the race ended normally: the opponent left.
  sky::Ref<sky::GameObject> DisconnectObj;
  sky::Ref<sky::GameObject> SpeedPowerUpBarObject;
  sky::Ref<sky::GameObject> ShieldPowerUpBarObject;
  sky::Ref<sky::GameObject> MagnetPowerUpBarObject;
  sky::Ref<sky::Image> SpeedPowerUpBar;
  sky::Ref<sky::Image> ShieldPowerUpBar;
  sky::Ref<sky::Image> MagnetPowerUpBar;
  sky::Ref<sky::Image> healthBar;
  // The loading overlay the room entry and the track set-up use.
  sky::Ref<LoadingHelper> loadingScreen;
  // The local player's avatar; set by the room handler.
  sky::Ref<sky::GameObject> player;
  sky::Ref<sky::Text> distaceCoveredText;
  sky::Ref<sky::Text> scoreText;
  sky::Ref<sky::Text> racePositionText;
  sky::Ref<sky::RawImage> characterImageGameOver;
  sky::Ref<Multiplayer::RaceBarController> raceBarController;
  sky::Ref<sky::Transform> characterParent;
  sky::Ref<sky::Camera> characterCamera;
  sky::Ref<sky::GameObject> overlayCanvas;
  sky::Ref<RaceOverController> raceOverController;
  // Countdown digits; their parent object is the countdown panel.
  sky::Ref<sky::Text> gameTimer;
  // The overlay's coin count, which this player's race score shows (the avatar is made from a prefab, which
  // cannot name the scene's labels).
  sky::Ref<sky::Text> coinText;

  // ---- run-time ----
  sky::Ref<ScoreManagerMultiplayer> _scoreManager;
  sky::Ref<ObjectsSpawnerMultiplayer> _spawnMultiplayer;
  int32_t coins = 0;
  sky::Ref<sky::GameObject> me;
  sky::Ref<sky::GameObject> opponent;
  sky::Ref<PlayerInteractions> playerInteraction1;
  sky::Ref<PlayerInteractions> playerInteraction2;
  // The countdown: running flag, seconds since the start time, the start time on the network clock (a double
  // end to end), and the countdown's length.
  bool startTimer = false;
  double timerIncrementValue = 0;
  double startTime = 0;
  double timer = 20;
  sky::RoomProperties CustomValue;
  sky::Ref<sky::GameObject> gameOverScreenCharacter;
  int32_t myPosition = -1;

  // ---- settings of our own ----
  // How long the other device waits for "StartTime" before it takes the player back to the browser.
  float startTimeWaitSeconds = 15.0f;
  // How far short of the finish a finisher's avatar may seem here (its copy lags the owner) and still count.
  float finishTolerance = 12.0f;
  // How far ahead the other racer must be before the spawner duty passes to it (no flapping on a tie).
  float spawnerHandOverLead = 1.0f;

  int32_t GetPosition() const { return myPosition; }

  // Starts the countdown: the master client sets the shared start time, the other waits for it.
  void StartTimer();
  // Binds the two racing avatars (own and opponent) once both exist.
  sky::Routine AddPlayers();
  void UpdateRacePosition(int32_t position);
  // This device's avatar crossed the finish: claims the win through the room server.
  void HitGameEndRPC() override;
  void GameEnded(bool hasWon);
  void GameOverUI(bool hasWon);
  void ShowGameOverUI(bool hasWon);
  // The opponent left: the end screen at once.
  void OnPlayerLeft();
  // "DisconnectRPC": the other player says it is gone.
  void ShowGameoverScreen() override;
  PlayerInteractions* OpponentOf(const PlayerInteractions* mine) const override;
  static std::string GetRankString(int32_t num);
  std::string UpdateMultiplayerGameOverStats() const;
  void UpdatePowerupBar(float powerupDuration, PowerupType ThePowerUpType) override;
  void RemovePowerUpBar(PowerupType ThePowerUpType) override;
  void UpdateHealthBar(float value, float maxValue) override;
  void GamePlayStarted();
  void StartMainMeneScene();
  // After a race the room browser comes back, so the player can pick the next race.
  void PlayAgain();
  void PauseGame();
  void ResumeGame();
  void OnGetAsset(const sky::ModelAsset& model);

  // Whether this device draws the track's objects now.
  bool IsSpawner() const;
  // The racing avatar of player `actor` (0: this device's own), or nullptr.
  sky::GameObject* AvatarOf(int32_t actor) const;
  bool raceEnded() const { return raceEnded_; }
  // Whether the race has ended as a win here (meaningful once raceEnded()).
  bool won() const { return won_; }
  // When the race started on the network clock (0 before it has).
  double raceStartedAt() const { return raceStartedAt_; }
  // Whether the race's result has gone to the score server.
  bool resultReported() const { return resultReported_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kStartTimeMissing = "The race did not start: no start time came from the other player.";

 private:
  sky::GameObject* BarPanel(PowerupType type) const;
  sky::Image* Bar(PowerupType type) const;
  MultiplayerHandler* Handler() const;

  sky::Routine WaitForStartTime();
  sky::Routine StartCountdownAfterASecond();
  void OnGameEndedCall(const sky::RpcInfo& info, bool hasWon);
  // Whether player `sender` may end the race: a racer here whose avatar has reached the finish, give or take
  // how far its copy lags. `why` says what is wrong.
  bool FinishPlausible(int32_t sender, std::string& why) const;
  void SendFinish();
  void KeepSpawnerDuty();
  bool HoldsSpawnerDuty() const;
  void GetCharacterImage();
  void RequestEndScreenAvatar();
  void ReportResult(bool hasWon);

  sky::Ref<sky::NetworkView> view_;
  bool raceEnded_ = false;
  bool won_ = false;
  bool finishPending_ = false;
  bool endScreenShown_ = false;
  bool handedOver_ = false;
  bool countdownShown_ = false;
  bool resultReported_ = false;
  double raceStartedAt_ = 0;
  double handOverSentAt_ = 0;
  int droppedEndsLogged_ = 0;
};

}  // namespace skyvane
