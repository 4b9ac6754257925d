// A running power-up effect as the player's interaction component keeps it (game/powerups' BasePowerup): its
// asset, whose effect list it belongs to, and the early end of the effect contract.
#pragma once

#include <memory>

#include "game/powerups/Powerup.h"

namespace skyvane {

class PlayerInteractions;

class IPlayerEffect {
 public:
  virtual ~IPlayerEffect() = default;
  // The effect's kind as authored; null for an effect without one.
  virtual const std::shared_ptr<Powerup>& EffectPowerup() const = 0;
  // Set on a template just before it is copied, so each copy knows whose list it is in.
  virtual void SetPlayerInteractionManager(PlayerInteractions* owner) = 0;
  // Undoes the effect and ends it (IPowerupSetup's operation).
  virtual void DestroyPowerup() = 0;
};

}  // namespace skyvane
