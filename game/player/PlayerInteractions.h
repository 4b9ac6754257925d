// Turns the player's trigger contacts into game events, tested by tag in a fixed order: avoided obstacles,
// power-ups, obstacle hits, coins and the race's finish line. It also keeps the list of running power-up
// effects and their heads-up bars.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/realtime/RpcValue.h"

namespace sky {
class Collider;
}

namespace skyvane {

struct AchievementConfig;
class BasePowerup;
class GameplayController;
class GameplayControllerMultiplayer;
class HealthScript;
class Powerup;
class ScoreManager;

class PlayerInteractions : public sky::Behaviour {
 public:
  // ---- configured ----
  sky::Vector3 playerEffectSpawnOffset;
  sky::Ref<sky::Transform> coinTransform;
  bool instaKill = false;

  // ---- run-time ----
  sky::Ref<HealthScript> playerHealth;
  sky::Ref<GameplayController> _gameplayController;
  sky::Ref<GameplayControllerMultiplayer> _gameplayControllerMultiplayer;
  sky::Ref<ScoreManager> _scoreManager;
  // Set by the coin magnet while it runs: the player's own coin pickup is off then.
  bool isPowerupActive = false;
  // One report record, reused for the coin reports.
  std::unique_ptr<AchievementConfig> config;
  std::vector<sky::Ref<BasePowerup>> currentPowerupList;
  sky::RoomProperties myCustomProperties;

  PlayerInteractions();
  ~PlayerInteractions() override;

  void OnPowerUpEnd(BasePowerup* incomingPowerup);
  void InstantiatePowerUpOnSnatch(BasePowerup* PowerupToSpawn);
  void DestroyAllCurrentPowerups();
  void SetPowerupState(bool state) { isPowerupActive = state; }
  bool GetPowerupState() const { return isPowerupActive; }

  void Awake() override;
  void OnTriggerEnter(sky::Collider* other) override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr float kInstaKillDamage = 99999.0f;

 private:
  void ObstacleAvoided(sky::GameObject* obstacle);
  void ObstacleHit(sky::GameObject* obstacle);
  void CoinCollected(sky::GameObject* coin);
  void PowerupPickedUp(sky::GameObject* pickup);
  void RaceFinished();
  void EndEffectsByAsset(const Powerup* asset);
  void DropDestroyedEntries();
  void PlayPickupSound(const Powerup& asset);
  bool LocallyOwned() const;
};

}  // namespace skyvane
