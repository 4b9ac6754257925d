#include "game/obstacles/TurbineFan.h"

namespace skyvane {

void TurbineFan::OnPlayerInteraction(sky::GameObject* player) {
  // Air gets through a shield: the fan is the one pusher that ignores invincibility.
  PushPlayerRandomly(player, _myDirection, kContactPushSeconds, /*evenIfInvincible=*/true);
  FinishHit(player);
}

void TurbineFan::ObstacleSetup(sky::GameObject* player, bool isInvincible) {
  if (!isInvincible) OnPlayerInteraction(player);
  if (player) PlayEffect(player->transform());
  if (destroyOnCollision) DestroyObstacle();
}

}  // namespace skyvane
