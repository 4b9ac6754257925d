#include "game/obstacles/MineBomb.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(MineBomb);

void MineBomb::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

}  // namespace skyvane
