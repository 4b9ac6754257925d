/*
 * Steers a rigid body on each physics step: it sets a forward velocity, shifts x and y by the two
 * inputs within their bounds, and turns the local rotation towards a tilt taken from the same
 * inputs.
 */
#include "game/player/NewPlayerControls.h"

#include <cmath>

#include "platform/physics/Rigidbody.h"

namespace skyvane {

void NewPlayerControls::Start() { RB = GetComponent<sky::Rigidbody>(); }

void NewPlayerControls::FixedUpdate() {
  sky::Rigidbody* rb = RB.Get();
  if (!rb) return;
  const float dt = sky::Time::deltaTime();
  rb->set_velocity(sky::Vector3::forward() * Velocity * dt);

  sky::Vector3 p = transform()->position();
  p += sky::Vector3{InputX * StrafeSpeed * dt, InputY * StrafeSpeed * dt, 0.0f};
  p.x = sky::Mathf::Clamp(p.x, XMin, XMax);
  p.y = sky::Mathf::Clamp(p.y, YMin, YMax);
  pos = p;
  rb->MovePosition(pos);

  const sky::Quaternion current = transform()->localRotation();
  const sky::Quaternion tilt = sky::Quaternion::Euler({InputY * kTiltDegrees, 0.0f, InputX * kTiltDegrees});
  // A quaternion and its negative are the same rotation, so an absolute dot product close to 1
  // means the tilt is reached and no turn is needed.
  if (std::fabs(sky::Quaternion::Dot(current, tilt)) > 0.999999f) return;
  transform()->set_localRotation(sky::Quaternion::RotateTowards(current, tilt, dt * TiltSpeed));
}

void NewPlayerControls::Fields(sky::FieldVisitor& v) {
  v("Velocity", Velocity);
  v("StrafeSpeed", StrafeSpeed);
  v("TiltSpeed", TiltSpeed);
  v("InputX", InputX);
  v("InputY", InputY);
  v("XMax", XMax);
  v("XMin", XMin);
  v("YMax", YMax);
  v("YMin", YMin);
}

}  // namespace skyvane
