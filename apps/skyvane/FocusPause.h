// The pause that follows the focus, shared by the window and the browser page: a window (or tab) that loses
// the focus in the middle of a single-player run pauses it the way the heads-up pause button does (click, pause,
// pause menu), so the player comes back to a held game and goes on from the menu. The game's own classes take
// no notice of focus; the app is where it changes. A scene without such a button is paused through its
// controller and resumed when the focus comes back, as no menu would be there to resume from.
#pragma once

#include "game/run/GameplayController.h"
#include "platform/core/Core.h"

namespace sky {
class Button;
}

namespace skyvane::window {

class FocusPause {
 public:
  void OnFocusChanged(bool hasFocus);

 private:
  // The active button whose click pauses the run.
  static sky::Button* PauseButton();

  sky::Ref<GameplayController> held_;
};

}  // namespace skyvane::window
