/*
 * Contact shoves the player in a direction drawn from _myDirection, which Start fills.
 */
#include "game/obstacles/LoftyBot1.h"

namespace skyvane {

void LoftyBot1::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayerRandomly(player, _myDirection);
  FinishHit(player);
}

void LoftyBot1::ObstacleSetup(sky::GameObject* player, bool isInvincible) {
  // An invincible player skips the shove and FinishHit, but the effect and destruction still
  // follow.
  if (!isInvincible) OnPlayerInteraction(player);
  if (player) PlayEffect(player->transform());
  if (destroyOnCollision) DestroyObstacle();
}

}  // namespace skyvane
