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
}

namespace skyvane {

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
  // The local player's avatar object.
  sky::Ref<sky::GameObject> player;
  sky::Ref<sky::GameObject> me;
  sky::Ref<sky::GameObject> opponent;
  sky::Ref<PlayerInteractions> playerInteraction1;
  sky::Ref<PlayerInteractions> playerInteraction2;
  int32_t coins = 0;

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
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kGameEndedRpc = "GameEnded";

 private:
  sky::GameObject* BarPanel(PowerupType type) const;
  sky::Image* Bar(PowerupType type) const;

  sky::Ref<sky::NetworkView> view_;
  bool raceEnded_ = false;
};

}  // namespace skyvane
