/*
 * Hands the asset's fields to a visitor under string keys; renaming a key cuts that field off from
 * data stored under the old one.
 */
#include "game/powerups/Powerup.h"

namespace skyvane {

void Powerup::Fields(sky::FieldVisitor& v) {
  v("powerupID", powerupID);
  v("powerupName", powerupName);
  v("powerupDescription", powerupDescription);
  v("powerupDuration", powerupDuration);
  v("minPowerupValue", minPowerupValue);
  v("maxPowerupValue", maxPowerupValue);
  v("totalUpgradeLevels", totalUpgradeLevels);
  v("powerupType", powerupType);
  v("powerupEffect", powerupEffect);
  v("powerupPrice", powerupPrice);
  v("isPurchased", isPurchased);
}

}  // namespace skyvane
