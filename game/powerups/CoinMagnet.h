// The coin magnet: while it runs, coins that enter its volume (a trigger on the effect object, sized to the
// magnet's reach) fly to the player and count, and the player's own coin pickup is off. The effect object
// should sit on a layer that meets only coins: as a child of the player's body its volume also reaches the
// player's own contacts.
#pragma once

#include "game/achievements/AchievementConfig.h"
#include "game/powerups/BasePowerup.h"

namespace skyvane {

class PlayerMovement;
class ScoreManager;

class CoinMagnet : public BasePowerup {
 public:
  sky::Ref<PlayerMovement> playerMovement;
  sky::Ref<ScoreManager> _scoreManager;
  // One report record, reused for every coin.
  AchievementConfig config;

  void ConsumePowerup() override;
  void DestroyPowerup() override;
  // The pickup report counted only by magnet achievements.
  void MagnetPickupAchievement() { SendPickupReport(PowerupType::Magnet); }
  // A coin the magnet collected: the run's coin count, then the baseline of the "no coins" run moves.
  void CoinAddAchievement();
  void ResetCoinCollectAchivement();

  void Start() override;
  void OnTriggerEnter(sky::Collider* other) override;

  // Where a collected coin flies, from the magnet, and how long it flies and shrinks.
  static constexpr sky::Vector3 kCoinGoalOffset{0.0f, 0.0f, 1.25f};
  static constexpr float kCoinFlySeconds = 0.2f;
  static constexpr float kCoinShrinkSeconds = 0.21f;

 protected:
  CoinMagnet() = default;
  friend struct sky::ComponentAccess;

 private:
  void Collect(sky::GameObject* coin);
  PlayerInteractions* PlayerContacts() const;
};

}  // namespace skyvane
