/*
 * Eases a transform towards a target's position and heading. All three engine update callbacks
 * call FollowTarget with their own mode, and only the one matching updateIn moves anything.
 */
#include "game/player/MyCameraFollow.h"

namespace skyvane {

void MyCameraFollow::Start() {
  Self = transform();
  if (!Target) {
    if (sky::GameObject* tagged = sky::GameObject::FindWithTag("Player")) Target = tagged->transform();
  }
}

void MyCameraFollow::FollowTarget(UpdateIn mode) {
  if (updateIn != mode) return;
  sky::Transform* target = Target.Get();
  sky::Transform* self = Self.Get();
  if (!target || !self) return;
  // Inside the physics step the engine reports the fixed step as the frame time.
  const float dt = sky::Time::deltaTime();
  // Speed times frame time is the share of the remaining gap to close: speed 10 at 0.02 seconds
  // covers a fifth of it, so the steps shrink as the follower gets near.
  self->set_position(sky::Vector3::Lerp(self->position(), target->position() + Offset, CameraFollowSpeed * dt));
  look = sky::Quaternion::Slerp(self->rotation(), sky::Quaternion::LookRotation(target->forward()),
                                CameraRotationSpeed * dt);
  self->set_rotation(look);
}

void MyCameraFollow::Update() { FollowTarget(UpdateIn::Update); }
void MyCameraFollow::FixedUpdate() { FollowTarget(UpdateIn::FixedUpdate); }
void MyCameraFollow::LateUpdate() { FollowTarget(UpdateIn::LateUpdate); }

void MyCameraFollow::Fields(sky::FieldVisitor& v) {
  v("updateIn", updateIn);
  v("Target", Target);
  v("CameraFollowSpeed", CameraFollowSpeed);
  v("CameraRotationSpeed", CameraRotationSpeed);
  v("Offset", Offset);
}

}  // namespace skyvane
