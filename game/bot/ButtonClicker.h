// Clicks interface buttons the way a player does: the mouse moves over the button's middle and presses, and
// the release follows on the next frame (call Release first thing every frame). Whether the click reached the
// button is noted by a listener of its own on it, so a button that takes clicks but does nothing can be told
// from a click that missed.
#pragma once

#include <memory>

#include "platform/core/Core.h"

namespace sky {
class Button;
class InputTestDevices;
}  // namespace sky

namespace skyvane::bot {

class ButtonClicker {
 public:
  ButtonClicker();
  ~ButtonClicker();

  void Click(sky::Button& button);
  // Lets go of a button pressed last frame; true when it did (nothing else should happen this frame).
  bool Release();
  bool landed() const { return landed_; }
  // Drops the input devices (the engine is shutting down).
  void Reset();

 private:
  std::unique_ptr<sky::InputTestDevices> devices_;
  sky::Ref<sky::Button> watched_;
  bool landed_ = false;
  bool down_ = false;
};

}  // namespace skyvane::bot
