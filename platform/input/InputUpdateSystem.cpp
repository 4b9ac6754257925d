/*
 * Forwards each engine frame start to the main input system, on a shifted clock.
 */
#include "platform/input/InputUpdateSystem.h"

#include "platform/input/InputSystem.h"

namespace sky {

void InputUpdateSystem::OnFrameStart() {
  InputSystem& system = InputSystem::Main();
  double now = Engine::Current().time().unscaledTime;
  if (!started_) {
    // Puts the first update one frame after the input clock: time 10, now 3 and delta 0.5 give
    // offset 7.5, so it runs at 10.5.
    offset_ = system.time() - now + Engine::Current().time().unscaledDeltaTime;
    started_ = true;
  }
  system.Update(now + offset_);
}

void InputUpdateSystem::EnsureFor(InputSystem& system) {
  if (&system == &InputSystem::Main() && Engine::HasCurrent()) Engine::Current().GetOrAddSystem<InputUpdateSystem>();
}

}  // namespace sky
