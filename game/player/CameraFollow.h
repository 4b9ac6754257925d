// A smoothed follower for cameras (or any object): it goes after a target with an offset, with critically
// damped smoothing, optionally pinned to x = 0 and optionally tracking z exactly. The scene chooses which
// engine update drives it.
#pragma once

#include <cstdint>

#include "platform/core/Core.h"

namespace skyvane {

class CameraFollow : public sky::Behaviour {
 public:
  enum class UpdateIn : int32_t { Update = 0, FixedUpdate = 1, LateUpdate = 2 };

  bool Follow = true;
  UpdateIn updateIn = UpdateIn::LateUpdate;
  sky::Ref<sky::Transform> player;
  sky::Vector3 Offset;
  bool LockXAxis = false;
  bool NoSmoothOnZaxis = false;
  sky::Vector3 CalculatedPos;
  sky::Vector3 ZCalculations;
  sky::Vector3 velocity;
  float SmoothTime = 0.1f;

  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void Fields(sky::FieldVisitor& v) override;

  // Critically damped approach of `current` to `target` (no speed limit); `currentVelocity` carries the state.
  static sky::Vector3 SmoothDamp(sky::Vector3 current, sky::Vector3 target, sky::Vector3& currentVelocity,
                                 float smoothTime, float deltaTime);

 private:
  void FollowTarget(UpdateIn mode);
};

}  // namespace skyvane
