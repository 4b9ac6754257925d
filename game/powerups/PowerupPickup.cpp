/*
 * Exposes the pickup's one field, its power-up asset, to visitors.
 */
#include "game/powerups/PowerupPickup.h"

namespace skyvane {

void PowerupPickup::Fields(sky::FieldVisitor& v) { v("powerup", powerup); }

}  // namespace skyvane
