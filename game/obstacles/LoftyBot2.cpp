#include "game/obstacles/LoftyBot2.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(LoftyBot2);

void LoftyBot2::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player, /*unlessInvincible=*/true);
  FinishHit(player);
}

}  // namespace skyvane
