#include "game/obstacles/HoverWall.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(HoverWall);

void HoverWall::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

}  // namespace skyvane
