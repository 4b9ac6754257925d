/*
 * Plays the metal clank when an animation event calls MetalHit, and stays silent if the switch is
 * off or no source is set.
 */
#include "game/obstacles/MinibotHitTrigger.h"

#include "game/core/GamePreferences.h"
#include "platform/anim/AnimationEvents.h"

namespace skyvane {

void MinibotHitTrigger::MetalHit() {
  if (!GamePreferences::IsMusicOn()) return;
  if (sky::AudioSource* source = metalhit.Get()) source->Play();
}

void MinibotHitTrigger::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("metalhit", metalhit);
}

}  // namespace skyvane
