// One power-up kind as authored: its type, how long it lasts, its upgrade bounds and the effect object that
// is created on the player when a pickup of this kind is touched. Loaded by resource name.
#pragma once

#include <string>

#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"

namespace skyvane {

class Powerup : public sky::DataAsset {
 public:
  std::string powerupID;
  std::string powerupName;
  std::string powerupDescription;
  float powerupDuration = 0.0f;
  float minPowerupValue = 0.0f;
  float maxPowerupValue = 0.0f;
  int32_t totalUpgradeLevels = 0;
  PowerupType powerupType = PowerupType::None;
  // A prefab ({"prefab": "Powerups/ShieldEffect"}); its root carries the BasePowerup-derived component.
  sky::Ref<sky::GameObject> powerupEffect;
  float powerupPrice = 0.0f;
  bool isPurchased = true;

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
