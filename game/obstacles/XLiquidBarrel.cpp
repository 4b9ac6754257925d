#include "game/obstacles/XLiquidBarrel.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(XLiquidBarrel);

void XLiquidBarrel::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayerRandomly(player, _myDirection);
  FinishHit(player);
}

}  // namespace skyvane
