// The player's health and invincibility. Damage drains health and the heads-up bar; at zero the single-player
// run ends: the game-over event, the hidden avatar, the game-over flow, and two results for the gaming
// platform's event log once a token is at hand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"

namespace skyvane {

class IRaceController;
class ISinglePlayerController;
class PlayerInteractions;
class Powerup;

class HealthScript : public sky::Behaviour {
 public:
  float totalHealth = 100.0f;
  // The kinds that currently grant invincibility, each at most once.
  std::vector<PowerupType> CurrentEquippedPowerups;
  float currentHealth = 0.0f;
  // The single-player controller and the race controller (game/run, game/multiplayer), found on creation.
  sky::Ref<ISinglePlayerController> _gameController;
  sky::Ref<IRaceController> _gameplayController;
  bool isInvincible = false;
  sky::Ref<PlayerInteractions> playerInteractions;

  void TakeDamage(float damage);
  // A power-up's claim on invincibility: the player stays invincible while any claim remains.
  void SetInvincibility(bool _invincible, const std::shared_ptr<Powerup>& powerup);
  void SetInvincibility(bool _invincible) { isInvincible = _invincible; }
  bool GetInvincibility() const { return isInvincible; }
  bool IsDead() const { return currentHealth <= 0.0f; }

  void Awake() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr float kHealthBarTweenSeconds = 0.5f;

 private:
  // Whether this is the local player's own avatar (always, outside a race).
  bool OwnedHere() const;
  void Death();
  void UpdateHealthBar();
  void OnGetToken(bool success, const std::string& token);
};

}  // namespace skyvane
