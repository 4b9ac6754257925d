/*
 * Plays the assigned audio source when DoorSound is called, but does nothing if music is off or
 * the source is gone.
 */
#include "game/track/DoorCloseTrigger.h"

#include "game/core/GamePreferences.h"
#include "platform/anim/AnimationEvents.h"

namespace skyvane {

void DoorCloseTrigger::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("Doorsound", Doorsound);
}

void DoorCloseTrigger::DoorSound() {
  if (!GamePreferences::IsMusicOn()) return;
  if (sky::AudioSource* source = Doorsound.Get()) source->Play();
}

}  // namespace skyvane
