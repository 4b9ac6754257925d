/*
 * Swings the object between its first two move points with tweens that restart each other.
 * Enabling puts it at point 0 and sends it to point 1; disabling kills the tween, and with it the
 * chain.
 */
#include "game/obstacles/SingleBlade.h"

#include <fmt/format.h>

#include "platform/tween/Tweening.h"

namespace skyvane {

void SingleBlade::OnEnable() {
  if (movePoints.size() < 2 || !movePoints[0] || !movePoints[1]) {
    sky::Log::Warning(fmt::format("Blade \"{}\" needs two move points; it stands still", gameObject()->name()));
    return;
  }
  transform()->set_position(movePoints[0]->position());
  sky::DOKill(transform());
  MoveTo(1);
}

void SingleBlade::OnDisable() { sky::DOKill(transform()); }

void SingleBlade::MoveTo(int pointIndex) {
  if (movePoints.size() < 2 || !movePoints[static_cast<size_t>(pointIndex)]) return;
  sky::Ref<SingleBlade> self(this);
  sky::DOMove(transform(), movePoints[static_cast<size_t>(pointIndex)]->position(), moveTime)
      .SetEase(sky::Ease::InOutQuad)
      .OnComplete([self, pointIndex] {
        // 1 - pointIndex swaps the ends: after reaching 1 it heads for 0, then for 1 again. This
        // works only for indices 0 and 1.
        if (SingleBlade* b = self.Get()) b->MoveTo(1 - pointIndex);
      });
}

void SingleBlade::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player, /*unlessInvincible=*/true);
  FinishHit(player);
}

void SingleBlade::Fields(sky::FieldVisitor& v) {
  BaseObstacle::Fields(v);
  v("movePoints", movePoints);
  v("moveTime", moveTime);
}

}  // namespace skyvane
