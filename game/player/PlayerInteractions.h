// Turns the player's trigger contacts into game events, tested by tag in a fixed order: avoided obstacles,
// power-ups, obstacle hits, coins and the race's finish line. It also keeps the list of running power-up
// effects and their heads-up bars.
#pragma once

#include <memory>
#include <vector>

#include "game/achievements/AchievementConfig.h"
#include "platform/core/Core.h"
#include "platform/realtime/RpcValue.h"

namespace sky {
class Collider;
}

namespace skyvane {

class HealthScript;
class IPlayerEffect;
class IRaceController;
class IRunScore;
class ISinglePlayerController;
class Powerup;

class PlayerInteractions : public sky::Behaviour {
 public:
  // ---- configured ----
  sky::Vector3 playerEffectSpawnOffset;
  sky::Ref<sky::Transform> coinTransform;
  bool instaKill = false;

  // ---- run-time ----
  sky::Ref<HealthScript> playerHealth;
  // The single-player controller and the race controller (game/run, game/multiplayer), found on creation.
  sky::Ref<ISinglePlayerController> _gameplayController;
  sky::Ref<IRaceController> _gameplayControllerMultiplayer;
  // The run's score on the same object (game/run).
  sky::Ref<IRunScore> _scoreManager;
  // Set by the coin magnet while it runs: the player's own coin pickup is off then.
  bool isPowerupActive = false;
  // One report record, reused for the coin reports.
  std::unique_ptr<AchievementConfig> config;
  // The running effects (game/powerups' BasePowerup components).
  std::vector<sky::Ref<IPlayerEffect>> currentPowerupList;
  sky::RoomProperties myCustomProperties;

  PlayerInteractions();
  ~PlayerInteractions() override;

  void OnPowerUpEnd(IPlayerEffect* incomingPowerup);
  void InstantiatePowerUpOnSnatch(IPlayerEffect* PowerupToSpawn);
  void DestroyAllCurrentPowerups();
  void SetPowerupState(bool state) { isPowerupActive = state; }
  bool GetPowerupState() const { return isPowerupActive; }

  void Awake() override;
  void OnTriggerEnter(sky::Collider* other) override;
  void Fields(sky::FieldVisitor& v) override;

  // The achievement reports of the player's own contacts: a coin collected (the run's coin count, then the
  // "no coins" run's baseline moves) and an obstacle passed.
  void CoinAddAchievement();
  void ResetCoinCollectAchivement();
  void ObstacleAvoidAchievement();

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

  // The effect copy to run for `effectTemplate`: a spent copy of it made a new copy again, or a new one.
  sky::GameObject* CopyEffect(sky::GameObject* effectTemplate, sky::GameObject* spent, sky::Vector3 position,
                              sky::Quaternion rotation);
  // A copy of `effectTemplate` that has ended and can run again; null when there is none.
  sky::GameObject* SpentEffect(const sky::GameObject* effectTemplate);

  // The report of each obstacle passed, kept so that passing allocates nothing.
  AchievementConfig avoidReport_;
  // Every effect copy made, with its template. An ended effect stays as an inactive child of the player, and
  // the next pickup of its kind runs it again instead of copying the template anew: a pickup allocates
  // nothing once each kind has run.
  struct EffectCopy {
    sky::Ref<sky::GameObject> copy;
    sky::Ref<sky::GameObject> original;
  };
  std::vector<EffectCopy> effectCopies_;
};

}  // namespace skyvane
