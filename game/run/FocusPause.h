// The game's answer to a window that loses the focus in the middle of a single-player run: the run is held the
// way the heads-up pause button holds it (click, pause, pause menu), so the player comes back to a held game and
// goes on from the menu. A scene without such a button is paused through its controller and resumed when the
// focus comes back, as no menu would be there to resume from. The game's own components take no notice of
// focus; the app only tells the engine, and this system, added by the app that wants the policy, acts on it.
#pragma once

#include "platform/core/Core.h"

namespace sky {
class Button;
}

namespace skyvane {

class GameplayController;

class FocusPause : public sky::EngineSystem {
 public:
  void OnApplicationFocus(bool hasFocus) override;

 private:
  // The active button whose click pauses the run.
  static sky::Button* PauseButton();

  // The run this system paused itself (no pause button), to resume when the focus returns.
  sky::Ref<GameplayController> held_;
};

}  // namespace skyvane
