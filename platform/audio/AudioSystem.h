// Ticks the sound output once a frame with the frame's real time, so sounds keep their pace while the game is
// paused. Added by the first AudioSource that wakes.
#pragma once

#include "platform/core/Engine.h"

namespace sky {

class AudioSystem final : public EngineSystem {
 public:
  void OnEndOfFrame() override;
};

}  // namespace sky
