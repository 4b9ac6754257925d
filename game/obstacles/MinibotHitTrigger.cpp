#include "game/obstacles/MinibotHitTrigger.h"

#include "game/core/GamePreferences.h"
#include "platform/anim/AnimationEvents.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(MinibotHitTrigger);
SKY_REGISTER_ANIMATION_EVENT(MinibotHitTrigger, MetalHit);

void MinibotHitTrigger::MetalHit() {
  if (!GamePreferences::IsMusicOn()) return;
  if (sky::AudioSource* source = metalhit.Get()) source->Play();
}

void MinibotHitTrigger::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("metalhit", metalhit);
}

}  // namespace skyvane
