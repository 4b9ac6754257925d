#include "game/obstacles/Destructor.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(Destructor);

void Destructor::OnPlayerInteraction(sky::GameObject* player) {
  PushPlayerRandomly(player, _myDirection);
  FinishHit(player);
}

}  // namespace skyvane
