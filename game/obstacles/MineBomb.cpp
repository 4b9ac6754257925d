/*
 * Contact damages the player, then runs the shared FinishHit.
 */
#include "game/obstacles/MineBomb.h"

namespace skyvane {

void MineBomb::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

}  // namespace skyvane
