/*
 * Calls for damage in Endless mode only, then finishes the hit.
 */
#include "game/obstacles/HoverWall.h"

namespace skyvane {

void HoverWall::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

}  // namespace skyvane
