/*
 * Keeps a part moving between two heights with a chain of tweens, each starting the opposite one
 * when it completes. InitializeObstacle puts the part at its starting height and begins the chain,
 * and OnDisable kills the running tween, which breaks it.
 */
#include "game/obstacles/Pulsers.h"

#include <fmt/format.h>

#include "platform/tween/Tweening.h"

namespace skyvane {

void Pulsers::OnEnable() { InitializeObstacle(); }

// The first activation runs both OnEnable and Start, so the setup happens twice;
// InitializeObstacle is written to bear that.
void Pulsers::Start() { InitializeObstacle(); }

void Pulsers::OnDisable() {
  // A pooled pulser waits inactive; its strokes restart when it is handed out again.
  if (sky::GameObject* part = pulserObject.Get()) sky::DOKill(part->transform());
}

void Pulsers::InitializeObstacle() {
  sky::GameObject* part = pulserObject.Get();
  if (!part || !topPosition || !bottomPosition) {
    sky::Log::Warning(fmt::format("Pulser \"{}\" lacks its moving part or one of its two heights; it stands still",
                                  gameObject()->name()));
    return;
  }
  sky::Transform* t = part->transform();
  // Kills any stroke still running before the part is moved, otherwise two chains would pull it at
  // once.
  sky::DOKill(t);
  sky::Vector3 p = t->position();
  // Only the height is reset; x and z stay as they are.
  p.y = (isMiddle ? bottomPosition : topPosition)->position().y;
  t->set_position(p);
  if (isMiddle) {
    StrokeUp();
  } else {
    StrokeDown();
  }
}

void Pulsers::StrokeUp() { Stroke(topPosition, true); }

void Pulsers::StrokeDown() { Stroke(bottomPosition, false); }

void Pulsers::Stroke(const sky::Ref<sky::Transform>& towards, bool up) {
  sky::GameObject* part = pulserObject.Get();
  if (!part || !towards) return;
  // The tween can outlive the pulser, so the callback holds a Ref and checks it instead of using a
  // bare pointer.
  sky::Ref<Pulsers> self(this);
  sky::DOMoveY(part->transform(), towards->position().y, cycleSpeed)
      .SetEase(sky::Ease::InOutQuad)
      .OnComplete([self, up] {
        Pulsers* p = self.Get();
        if (!p) return;
        if (up) {
          p->StrokeDown();
        } else {
          p->StrokeUp();
        }
      });
}

void Pulsers::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

void Pulsers::Fields(sky::FieldVisitor& v) {
  BaseObstacle::Fields(v);
  v("pulserObject", pulserObject);
  v("cycleSpeed", cycleSpeed);
  v("topPosition", topPosition);
  v("bottomPosition", bottomPosition);
  v("isMiddle", isMiddle);
}

}  // namespace skyvane
