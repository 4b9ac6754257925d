// Plays the door's closing sound from an animation event, and only while music is on: the door sound is
// part of the music, not of the effects.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/Core.h"

namespace skyvane {

class DoorCloseTrigger : public sky::Behaviour {
 public:
  sky::Ref<sky::AudioSource> Doorsound;

  // Public for animation events.
  void DoorSound();

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
