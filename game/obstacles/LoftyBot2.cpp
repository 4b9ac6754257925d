/*
 * Contact damages the player unless invincible, then ends through FinishHit.
 */
#include "game/obstacles/LoftyBot2.h"

namespace skyvane {

void LoftyBot2::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player, /*unlessInvincible=*/true);
  FinishHit(player);
}

}  // namespace skyvane
