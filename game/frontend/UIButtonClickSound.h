// Gives the button on its object a click sound: the click effect through the game controller's sound controller.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class UIButtonClickSound : public sky::Behaviour {
 public:
  void Awake() override;

 private:
  void PlayClick();
};

}  // namespace skyvane
