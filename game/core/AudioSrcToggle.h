// Placed next to a stand-alone audio source in a scene (ambience, a machine's hum): mutes that source on its
// first frame when the sound setting is off. Later changes of the setting do not reach it.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class AudioSrcToggle : public sky::Behaviour {
 public:
  void Start() override;
};

}  // namespace skyvane
