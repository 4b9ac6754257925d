#pragma once

#include <memory>

#include "game/powerups/Powerup.h"
#include "platform/core/Core.h"

namespace skyvane {

// A power-up waiting on the track. Its collider is tagged "Powerup"; the player's interaction component reads
// the asset from here when it is touched.
class PowerupPickup : public sky::Behaviour {
 public:
  std::shared_ptr<Powerup> powerup;

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
