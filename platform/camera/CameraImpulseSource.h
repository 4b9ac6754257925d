// Raises camera-shake impulses: an obstacle that rattles the screen holds one of these and asks it for an
// impulse with a velocity (direction and strength of the kick). Follow cameras listening on the source's
// channel feel it.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"

namespace sky {

class CameraImpulseSource : public Behaviour {
 public:
  Vector3 defaultVelocity{0.0f, -0.25f, 0.0f};
  float impulseDuration = 0.3f;
  float frequency = 12.0f;
  float amplitudeGain = 1.0f;
  // Listeners farther than this from the source feel nothing; 0 reaches every listener.
  float impactRadius = 0.0f;
  int32_t channel = 1;

  void GenerateImpulse() { GenerateImpulseAt(transform()->position(), defaultVelocity); }
  void GenerateImpulse(Vector3 velocity) { GenerateImpulseAt(transform()->position(), velocity); }
  void GenerateImpulseWithForce(float force) { GenerateImpulseAt(transform()->position(), defaultVelocity * force); }
  void GenerateImpulseAt(Vector3 position, Vector3 velocity);

  void Fields(FieldVisitor& v) override;
};

}  // namespace sky
