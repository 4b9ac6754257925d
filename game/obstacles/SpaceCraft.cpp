#include "game/obstacles/SpaceCraft.h"

#include "platform/tween/Tweening.h"

namespace skyvane {

void SpaceCraft::Start() {
  FillSidePushes(_myDirection);
  // Only the first activation of an instance starts the drone; later activations leave it where it stopped.
  StartCoroutine("Roam", Roam(Drone));
}

void SpaceCraft::OnDisable() {
  if (sky::Transform* body = Drone.Get()) sky::DOKill(body);
}

void SpaceCraft::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayerRandomly(player, _myDirection);
  FinishHit(player);
}

void SpaceCraft::Fields(sky::FieldVisitor& v) {
  RoamingObstacle::Fields(v);
  v("Drone", Drone);
}

}  // namespace skyvane
