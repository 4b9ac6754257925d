// Turns the avatar selection's turntable slowly about its up axis, so the avatar shows itself from every side.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class AvatarTurntable : public sky::Behaviour {
 public:
  float degreesPerSecond = 30.0f;

  void Update() override;
  void Fields(sky::FieldVisitor& v) override {
    Behaviour::Fields(v);
    v("degreesPerSecond", degreesPerSecond);
  }
};

}  // namespace skyvane
