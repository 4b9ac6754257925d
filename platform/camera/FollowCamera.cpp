#include "platform/camera/FollowCamera.h"

#include <cmath>

#include "platform/camera/CameraImpulseSystem.h"
#include "platform/core/Core.h"

namespace sky {

namespace {
// Exponential approach, independent of the frame rate: after `timeConstant` seconds 63% of the gap is gone.
float Approach(float current, float goal, float timeConstant, float dt) {
  if (timeConstant <= 0.0f) return goal;
  return goal + (current - goal) * std::exp(-dt / timeConstant);
}
}  // namespace

Vector3 FollowCamera::Goal() const {
  Transform* target = Follow.Get();
  return target ? target->position() + followOffset : base_;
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
      shake = system->Displacement(base_, impulseChannelMask, Time::timeAsDouble()) * impulseGain;
    }
  }
  Vector3 position = base_ + shake;
  transform()->set_position(position);
  if (Transform* look = LookAt.Get()) {
    Vector3 toTarget = look->position() - position;
    if (toTarget.sqrMagnitude() > 1e-8f) transform()->set_rotation(Quaternion::LookRotation(toTarget));
  }
}

void FollowCamera::Fields(FieldVisitor& v) {
  v("Follow", Follow);
  v("LookAt", LookAt);
  v("followOffset", followOffset);
  v("damping", damping);
  v("reactToImpulses", reactToImpulses);
  v("impulseChannelMask", impulseChannelMask);
  v("impulseGain", impulseGain);
}

}  // namespace sky
