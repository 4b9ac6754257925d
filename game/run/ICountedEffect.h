// A power-up effect whose heads-up panel shows a count the effect writes itself instead of a draining bar
// (game/powerups' QuantumPulse counts its shots): the single-player controller hands it the label.
#pragma once

#include "platform/core/Object.h"

namespace sky {
class Text;
}

namespace skyvane {

class ICountedEffect {
 public:
  virtual ~ICountedEffect() = default;
  virtual void SetCountText(sky::Ref<sky::Text> text) = 0;
};

}  // namespace skyvane
