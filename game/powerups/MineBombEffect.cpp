/*
 * Turns a pickup into a mine: the effect object detaches, slides back along z, and enables its
 * bomb's collider when the slide completes. Ending goes through BeginEnd, and Arm checks HasEnded
 * so that a mine whose time is up stays unarmed.
 */
#include "game/powerups/MineBombEffect.h"

#include "game/player/PlayerInteractions.h"
#include "platform/physics/BoxCollider.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

void MineBombEffect::Start() {
  // The timer runs from the pickup, drift included.
  ConsumePowerup();
  InitializePowerup();
}

void MineBombEffect::ConsumePowerup() { StartDurationTimer(); }

void MineBombEffect::InitializePowerup() {
  sky::Transform* self = transform();
  // Detached with its world position kept, so it stays where it was picked up and the player's
  // motion no longer carries it.
  self->SetParent(nullptr, /*worldPositionStays=*/true);
  sky::Ref<MineBombEffect> me(this);
  // Picked up at z = 40, it reaches 38.5 after one second.
  sky::DOMoveZ(self, self->position().z - kDriftBack, kDriftSeconds).OnComplete([me] {
    if (MineBombEffect* effect = me.Get()) effect->Arm();
  });
  BasePowerup::InitializePowerup();
}

void MineBombEffect::Arm() {
  if (HasEnded()) return;
  sky::Transform* bomb = Bomb.Get();
  sky::BoxCollider* box = bomb ? bomb->gameObject()->GetComponent<sky::BoxCollider>() : nullptr;
  if (!box) {
    sky::Log::Warning("The mine bomb has no bomb with a box collider: it cannot go off");
    return;
  }
  box->set_enabled(true);
}

void MineBombEffect::DestroyPowerup() {
  if (!BeginEnd()) return;
  StopDurationTimer();
  // A drift still under way must not carry on into the copy's next run.
  sky::DOKill(transform());
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  gameObject()->SetActive(false);
}

void MineBombEffect::Fields(sky::FieldVisitor& v) {
  BasePowerup::Fields(v);
  v("Bomb", Bomb);
}

}  // namespace skyvane
