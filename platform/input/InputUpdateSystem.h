// Runs the main input system's update at the start of every engine frame, before pumps and game code, with the
// engine's unscaled clock. Added to the engine on first use of the main input system (a definition, test devices,
// an on-screen control or the SDL backend); the window app only has to feed SDL events to the backend.
#pragma once

#include "platform/core/Engine.h"

namespace sky {

class InputSystem;

class InputUpdateSystem : public EngineSystem {
 public:
  void OnFrameStart() override;
  int Order() const override { return -1000; }

  // Makes sure the running engine (if any) updates `system` when it is the main input system.
  static void EnsureFor(InputSystem& system);

 private:
  bool started_ = false;
  double offset_ = 0.0;  // the input clock outlives engines: it continues from where the last one left it
};

}  // namespace sky
