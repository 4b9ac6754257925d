/*
 * Contact pushes the player upwards, then ends through the base class's FinishHit.
 */
#include "game/obstacles/JumpBot.h"

namespace skyvane {

void JumpBot::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayer(player, kContactPushSeconds, PushDirection::Up);
  FinishHit(player);
}

}  // namespace skyvane
