// The base of every power-up effect. An effect object is copied from its asset's template onto the player;
// on its first frame the concrete effect initialises and consumes itself, and it ends through DestroyPowerup.
// The shared duration timer lives here so that an early end can stop it and no effect ends twice.
#pragma once

#include <memory>

#include "game/achievements/AchievementConfig.h"
#include "game/player/IPlayerEffect.h"
#include "game/powerups/IPowerupSetup.h"
#include "game/powerups/Powerup.h"
#include "platform/core/Core.h"

namespace skyvane {

class PlayerInteractions;

class BasePowerup : public sky::Behaviour, public IPowerupSetup, public IPlayerEffect {
 public:
  std::shared_ptr<Powerup> powerup;
  float incrementalUpgradeValue = 0.0f;
  float currentUpgradeValue = 0.0f;
  float currentPowerupLevel = 0.0f;
  // Set on the template just before it is copied, so each copy knows whose effect list it belongs to.
  sky::Ref<PlayerInteractions> PlayerInteractionManager;
  // The running duration timer; invalid when none runs.
  sky::RoutineHandle DurationTimer;

  // Computes the upgrade level from the asset's bounds.
  virtual void InitializePowerup();
  // Applies the effect and starts the timer; the base does nothing.
  virtual void ConsumePowerup() {}
  // Undoes the effect and ends it; the base does nothing.
  void DestroyPowerup() override {}
  // ---- what the player's interaction component keeps of a running effect ----
  const std::shared_ptr<Powerup>& EffectPowerup() const override { return powerup; }
  void SetPlayerInteractionManager(PlayerInteractions* owner) override;

  // The kind of this effect, None without an asset.
  PowerupType Type() const { return powerup ? powerup->powerupType : PowerupType::None; }
  // True once the effect has begun to end.
  bool HasEnded() const { return ended_; }

  void Awake() override;
  void Fields(sky::FieldVisitor& v) override;

 protected:
  BasePowerup() = default;
  friend struct sky::ComponentAccess;

  // Starts the duration timer: after `time` seconds of game time it calls DestroyPowerup().
  void StartDurationTimer(float time);
  // Starts the timer with the asset's duration (none, with a log line, without an asset).
  void StartDurationTimer();
  // Stops the duration timer if it runs (an early end must not be followed by the timer's own end).
  void StopDurationTimer();
  // Marks the effect as ending; false when it already was, so an effect undoes itself once however many
  // ends reach it (an early end, the timer, a snatch).
  bool BeginEnd();
  // The pickup report every consumed power-up sends (counted by achievements of any power-up).
  void PowerupPickupAchievement() { SendPickupReport(PowerupType::None); }
  // Sends one power-up pickup report to the achievements, filtered on `type`.
  void SendPickupReport(PowerupType type);
  // The player part of type T above this effect (the player is the effect's parent), logged when missing.
  template <class T>
  T* FindOnPlayer(const char* what) const {
    T* found = gameObject()->GetComponentInParent<T>();
    if (!found) LogMissing(what);
    return found;
  }

 private:
  sky::Routine PowerupDuration(float time);
  void LogMissing(const char* what) const;

  bool ended_ = false;
  // The pickup report, kept so that each pickup allocates nothing.
  AchievementConfig pickupReport_;
};

}  // namespace skyvane
