// The minibot's metal clank, played from an animation event. It follows the music switch, not the sound
// switch, as the door sounds do.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/Core.h"

namespace skyvane {

class MinibotHitTrigger : public sky::Behaviour {
 public:
  sky::Ref<sky::AudioSource> metalhit;

  void MetalHit();
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
