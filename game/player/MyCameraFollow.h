// A follower that also turns to look where its target looks: it eases towards the target plus an offset and
// turns towards the target's forward direction. Without a set target it follows the object tagged "Player".
#pragma once

#include <cstdint>

#include "platform/core/Core.h"

namespace skyvane {

class MyCameraFollow : public sky::Behaviour {
 public:
  enum class UpdateIn : int32_t { Update = 0, FixedUpdate = 1, LateUpdate = 2 };

  UpdateIn updateIn = UpdateIn::LateUpdate;
  sky::Ref<sky::Transform> Target;
  float CameraFollowSpeed = 10.0f;
  float CameraRotationSpeed = 5.0f;
  sky::Ref<sky::Transform> Self;
  sky::Quaternion look;
  sky::Vector3 Offset;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void FollowTarget(UpdateIn mode);
};

}  // namespace skyvane
