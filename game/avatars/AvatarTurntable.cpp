#include "game/avatars/AvatarTurntable.h"

namespace skyvane {

void AvatarTurntable::Update() {
  // Real time: the panel is a menu, and a menu opened over a held run still turns.
  transform()->Rotate(sky::Vector3::up(), degreesPerSecond * sky::Time::unscaledDeltaTime(), sky::Space::Self);
}

}  // namespace skyvane
