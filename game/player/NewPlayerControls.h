// A simple flight controller: constant forward speed, sideways and vertical steering from two inputs inside
// fixed bounds, and a tilt towards the steering direction.
#pragma once

#include "platform/core/Core.h"

namespace sky {
class Rigidbody;
}

namespace skyvane {

class NewPlayerControls : public sky::Behaviour {
 public:
  float Velocity = 0.0f;
  float StrafeSpeed = 0.0f;
  float TiltSpeed = 0.0f;
  float InputX = 0.0f;
  float InputY = 0.0f;
  float XMax = 0.0f;
  float XMin = 0.0f;
  float YMax = 0.0f;
  float YMin = 0.0f;

  sky::Ref<sky::Rigidbody> RB;
  sky::Vector3 pos;

  // Degrees per input unit of the tilt target.
  static constexpr float kTiltDegrees = -20.0f;

  void Start() override;
  void FixedUpdate() override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
