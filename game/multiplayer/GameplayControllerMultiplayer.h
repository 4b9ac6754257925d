// The race scene's controller, as far as the player's components reach it: the end of the race decided by
// the first finisher ("GameEnded" to the other device), the local player switched off at the end, the
// race's power-up bars and the end screen shown when the opponent disconnects.
#pragma once

#include <cstdint>

#include "game/player/IRaceController.h"
#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"
#include "platform/realtime/NetworkView.h"

namespace sky {
class Image;
class Text;
}

namespace skyvane {

class LoadingHelper;
class PlayerInteractions;

class GameplayControllerMultiplayer : public sky::Behaviour, public sky::IRpcReceiver, public IRaceController {
 public:
  sky::Ref<sky::GameObject> gameoverScreen;
  sky::Ref<sky::GameObject> SpeedPowerUpBarObject;
  sky::Ref<sky::GameObject> ShieldPowerUpBarObject;
  sky::Ref<sky::GameObject> MagnetPowerUpBarObject;
  sky::Ref<sky::Image> SpeedPowerUpBar;
  sky::Ref<sky::Image> ShieldPowerUpBar;
  sky::Ref<sky::Image> MagnetPowerUpBar;
  sky::Ref<sky::Image> healthBar;
  // The loading overlay the room entry and the track set-up use.
  sky::Ref<LoadingHelper> loadingScreen;
  // Countdown digits; their parent object is the countdown panel.
  sky::Ref<sky::Text> gameTimer;
  // The local player's avatar object.
  sky::Ref<sky::GameObject> player;
  sky::Ref<sky::GameObject> me;
  sky::Ref<sky::GameObject> opponent;
  sky::Ref<PlayerInteractions> playerInteraction1;
  sky::Ref<PlayerInteractions> playerInteraction2;
  int32_t coins = 0;
  // The countdown to the shared start: running flag, seconds since the start time, the start time on the
  // network clock, and the countdown's length.
  bool startTimer = false;
  double timerIncrementValue = 0;
  double startTime = 0;
  double timer = 20;
  sky::RoomProperties CustomValue;

  // Starts the countdown: the master client sets the shared start time, the other waits for it.
  void StartTimer();
  // Binds the two racing avatars (own and opponent) once both exist.
  sky::Routine AddPlayers();
  // The opponent left: the end screen at once.
  void OnPlayerLeft();

  // Sends "GameEnded"(false) to the other device, then ends the race here as won.
  void HitGameEndRPC() override;
  void GameEnded(bool hasWon);
  void UpdatePowerupBar(float powerupDuration, PowerupType ThePowerUpType) override;
  void RemovePowerUpBar(PowerupType ThePowerUpType) override;
  void UpdateHealthBar(float value, float maxValue) override;
  void ShowGameoverScreen() override;
  PlayerInteractions* OpponentOf(const PlayerInteractions* mine) const override;
  void GamePlayStarted();
  bool raceEnded() const { return raceEnded_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kGameEndedRpc = "GameEnded";
  static constexpr const char* kStartTime = "StartTime";
  static constexpr const char* kHasRaceEnded = "HasRaceEnded";
  static constexpr const char* kAddedPlayers = "AddedPlayers";

 private:
  sky::GameObject* BarPanel(PowerupType type) const;
  sky::Image* Bar(PowerupType type) const;

  sky::Routine WaitForStartTime();
  sky::Routine StartCountdownAfterASecond();

  sky::Ref<sky::NetworkView> view_;
  bool raceEnded_ = false;
};

}  // namespace skyvane
