/*
 * Stamps a request for a shake with the current game time and hands it to the engine's impulse
 * system, which stores a copy, so changing the source afterwards leaves running shakes as they
 * were. Without an engine the request is dropped.
 */
#include "platform/camera/CameraImpulseSource.h"

#include "platform/camera/CameraImpulseSystem.h"
#include "platform/core/Core.h"

namespace sky {

void CameraImpulseSource::GenerateImpulseAt(Vector3 position, Vector3 velocity) {
  CameraImpulseSystem* system = CameraImpulseSystem::Get();
  if (!system) return;
  CameraImpulse impulse;
  impulse.velocity = velocity * amplitudeGain;
  impulse.origin = position;
  impulse.startTime = Time::timeAsDouble();
  impulse.duration = impulseDuration;
  impulse.frequency = frequency;
  impulse.radius = impactRadius;
  impulse.channel = channel;
  system->Add(impulse);
}

void CameraImpulseSource::Fields(FieldVisitor& v) {
  v("defaultVelocity", defaultVelocity);
  v("impulseDuration", impulseDuration);
  v("frequency", frequency);
  v("amplitudeGain", amplitudeGain);
  v("impactRadius", impactRadius);
  v("channel", channel);
}

}  // namespace sky
