#include "game/powerups/PowerupPickup.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(PowerupPickup);

void PowerupPickup::Fields(sky::FieldVisitor& v) { v("powerup", powerup); }

}  // namespace skyvane
