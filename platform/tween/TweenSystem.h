// Steps the engine's tween manager once a frame, in the after-update phase (after Update and routines,
// before LateUpdate), on game time for ordinary tweens and real time for independent ones.
#pragma once

#include "platform/core/Engine.h"

namespace sky {

class TweenSystem : public EngineSystem {
 public:
  void OnAfterUpdate() override;
  // Tweens move objects that animators and particles then read, so they go first in the phase.
  int Order() const override { return -100; }
  void OnEngineShutdown() override;
  void OnWorldShift(Vector3 delta) override;
};

}  // namespace sky
