/*
 * Shoves the player to a random side without dealing damage, then finishes.
 */
#include "game/obstacles/Destructor.h"

namespace skyvane {

void Destructor::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayerRandomly(player, _myDirection);
  FinishHit(player);
}

}  // namespace skyvane
