#include "game/obstacles/JumpBot.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(JumpBot);

void JumpBot::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayer(player, kContactPushSeconds, PushDirection::Up);
  FinishHit(player);
}

}  // namespace skyvane
