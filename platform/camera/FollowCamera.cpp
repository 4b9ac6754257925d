/*
 * Moves the rig in two layers: base_ is the damped position carried from frame to frame, and the
 * transform receives base_ plus the shake of the moment. Start, or the first LateUpdate if that
 * runs earlier, takes base_ from the transform. From then on LateUpdate overwrites the transform's
 * position from base_, so a move made only on the transform does not last.
 */
#include "platform/camera/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/CameraImpulseSystem.h"
#include "platform/core/Core.h"

namespace sky {

namespace {
// Exponential approach, independent of the frame rate: after `timeConstant` seconds 63% of the gap is gone.
float Approach(float current, float goal, float timeConstant, float dt) {
  // Zero damping follows exactly, and must not reach the division below.
  if (timeConstant <= 0.0f) return goal;
  return goal + (current - goal) * std::exp(-dt / timeConstant);
}
}  // namespace

Vector3 FollowCamera::Goal() const {
  Transform* target = Follow.Get();
  if (!target) return base_;
  const Vector3 t = target->position();
  // With a centre of 0 and a scale of 0.5, a target at x = 4 counts as x = 2; the offset is added
  // afterwards, unscaled.
  const Vector3 scaled{followCentre.x + (t.x - followCentre.x) * followScale.x,
                       followCentre.y + (t.y - followCentre.y) * followScale.y,
                       followCentre.z + (t.z - followCentre.z) * followScale.z};
  return Confined(scaled + followOffset);
}

Vector3 FollowCamera::Confined(Vector3 p) const {
  if (!confine) return p;
  // std::clamp needs its low bound not above its high one; with a reversed pair, std::max
  // collapses that axis onto confineMin.
  return {std::clamp(p.x, confineMin.x, std::max(confineMin.x, confineMax.x)),
          std::clamp(p.y, confineMin.y, std::max(confineMin.y, confineMax.y)),
          std::clamp(p.z, confineMin.z, std::max(confineMin.z, confineMax.z))};
}

void FollowCamera::SetFollow(Transform* target) { Follow.Reset(target); }

void FollowCamera::SnapToTarget() {
  if (!Follow) return;
  base_ = Goal();
  hasBase_ = true;
  transform()->set_position(base_);
}

void FollowCamera::Start() {
  base_ = transform()->position();
  hasBase_ = true;
  if (Follow) SnapToTarget();
}

void FollowCamera::LateUpdate() {
  if (!hasBase_) {
    base_ = transform()->position();
    hasBase_ = true;
  }
  const float dt = Time::deltaTime();
  if (Follow) {
    Vector3 goal = Goal();
    base_ = {Approach(base_.x, goal.x, damping.x, dt), Approach(base_.y, goal.y, damping.y, dt),
             Approach(base_.z, goal.z, damping.z, dt)};
  }
  Vector3 shake;
  if (reactToImpulses) {
    if (const CameraImpulseSystem* system = CameraImpulseSystem::Get()) {
      // The listener is base_, not the shaken transform, so last frame's shake does not alter the
      // distance falloff.
      shake = system->Displacement(base_, impulseChannelMask, Time::timeAsDouble()) * impulseGain;
    }
  }
  // Goal() was confined before the shake was added, so the sum has to be confined again.
  Vector3 position = Confined(base_ + shake);
  transform()->set_position(position);
  if (Transform* look = LookAt.Get()) {
    Vector3 toTarget = look->position() - position;
    // Within 0.0001 units of the look target there is no usable direction, so the rig keeps its
    // rotation.
    if (toTarget.sqrMagnitude() > 1e-8f) transform()->set_rotation(Quaternion::LookRotation(toTarget));
  }
}

void FollowCamera::OnWorldShift(Vector3 delta) {
  if (!transform()->root()->MovesWithWorld()) return;
  base_ += delta;
  followCentre += delta;
  confineMin += delta;
  confineMax += delta;
}

void FollowCamera::Fields(FieldVisitor& v) {
  v("Follow", Follow);
  v("LookAt", LookAt);
  v("followOffset", followOffset);
  v("damping", damping);
  v("followScale", followScale);
  v("followCentre", followCentre);
  v("confine", confine);
  v("confineMin", confineMin);
  v("confineMax", confineMax);
  v("reactToImpulses", reactToImpulses);
  v("impulseChannelMask", impulseChannelMask);
  v("impulseGain", impulseGain);
}

}  // namespace sky
