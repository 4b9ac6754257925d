/*
 * Contact shoves the player in a direction drawn from _myDirection.
 */
#include "game/obstacles/XLiquidBarrel.h"

namespace skyvane {

void XLiquidBarrel::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayerRandomly(player, _myDirection);
  FinishHit(player);
}

}  // namespace skyvane
