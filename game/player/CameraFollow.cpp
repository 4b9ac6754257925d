/*
 * Moves its own transform towards a target plus an offset, one smoothing step per chosen engine
 * update. The three update callbacks all call FollowTarget, which ignores those that do not match
 * updateIn. The velocity field carries the motion from one step to the next.
 */
#include "game/player/CameraFollow.h"

#include <algorithm>

namespace skyvane {

sky::Vector3 CameraFollow::SmoothDamp(sky::Vector3 current, sky::Vector3 target, sky::Vector3& currentVelocity,
                                      float smoothTime, float deltaTime) {
  // With no time passed, position and velocity both stay unchanged.
  if (deltaTime <= 0.0f) return current;
  // The floor keeps the division below away from zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  // With a smoothTime of 0.1 and a step of 0.02, omega is 20, x is 0.4 and decay about 0.67. From
  // rest at 0 towards 10, the first step reaches about 0.62.
  const float x = omega * deltaTime;
  // A cheap, accurate stand-in for exp(-x) over the range a frame produces.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const sky::Vector3 change = current - target;
  const sky::Vector3 temp = (currentVelocity + change * omega) * deltaTime;
  currentVelocity = (currentVelocity - temp * omega) * decay;
  sky::Vector3 output = target + (change + temp) * decay;
  // Never overshoot: arriving past the goal means arriving.
  if (sky::Vector3::Dot(target - current, output - target) > 0.0f) {
    output = target;
    currentVelocity = sky::Vector3::zero();
  }
  return output;
}

void CameraFollow::FollowTarget(UpdateIn mode) {
  if (!Follow || updateIn != mode) return;
  sky::Transform* target = player.Get();
  if (!target) return;
  const sky::Vector3 t = target->position();
  // The every-frame mode always smooths z; the other two may track it exactly.
  const bool exactZ = NoSmoothOnZaxis && mode != UpdateIn::Update;
  sky::Vector3 p;
  if (LockXAxis) {
    // Offset.x is ignored here, and x is smoothed towards 0 rather than snapped to it.
    p = {0.0f, t.y + Offset.y, t.z + Offset.z};
  } else {
    // The 0 is only a placeholder for z, which is overwritten after smoothing.
    p = {t.x + Offset.x, t.y + Offset.y, exactZ ? 0.0f : t.z + Offset.z};
  }
  CalculatedPos = p;
  sky::Vector3 next = SmoothDamp(transform()->position(), p, velocity, SmoothTime, sky::Time::deltaTime());
  if (exactZ) next.z = t.z + Offset.z;
  ZCalculations = next;
  transform()->set_position(next);
}

void CameraFollow::Update() { FollowTarget(UpdateIn::Update); }
void CameraFollow::FixedUpdate() { FollowTarget(UpdateIn::FixedUpdate); }
void CameraFollow::LateUpdate() { FollowTarget(UpdateIn::LateUpdate); }

void CameraFollow::Fields(sky::FieldVisitor& v) {
  v("Follow", Follow);
  v("updateIn", updateIn);
  v("player", player);
  v("Offset", Offset);
  v("LockXAxis", LockXAxis);
  v("NoSmoothOnZaxis", NoSmoothOnZaxis);
  v("SmoothTime", SmoothTime);
}

}  // namespace skyvane
