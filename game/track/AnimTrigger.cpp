/*
 * Sets the OpenDoor trigger on the assigned animator whenever a live collider tagged Player
 * enters; each further entry sets it again.
 */
#include "game/track/AnimTrigger.h"

#include "platform/physics/Collider.h"

namespace skyvane {

void AnimTrigger::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("animator", animator);
}

void AnimTrigger::OnTriggerEnter(sky::Collider* other) {
  if (!sky::IsAlive(other) || !other->CompareTag("Player")) return;
  if (sky::Animator* a = animator.Get()) a->SetTrigger(OpenDoor);
}

}  // namespace skyvane
