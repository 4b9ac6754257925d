// Turns an interface element (a loading ring) steadily about the screen's axis on real time, so it keeps
// turning while the game's clock is held.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class Spinner : public sky::Behaviour {
 public:
  // Clockwise on screen.
  float degreesPerSecond = 240.0f;

  void Update() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
