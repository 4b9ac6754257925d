// The gameplay camera rig: after every per-frame update it moves towards its follow target plus an offset,
// with per-axis damping, optionally turns to look at a target, and adds the camera-shake impulses it listens
// to. The shake is added on top of the followed position and never accumulates into it.
//
// In a corridor the rig can take only part of the target's sideways and vertical moves (pulled toward a
// centre line) and stay inside a box (a confiner), shake included, so it never ends up in a wall or above the
// ceiling whatever the target does.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace sky {

class Transform;

class FollowCamera : public Behaviour {
 public:
  Ref<Transform> Follow;
  Ref<Transform> LookAt;
  // World-space offset from the follow target.
  Vector3 followOffset{0.0f, 1.5f, -5.0f};
  // Per axis, the time constant (seconds) of the approach to the goal; 0 follows that axis exactly.
  Vector3 damping{0.2f, 0.2f, 0.0f};
  // Per axis, the share of the target's move away from `followCentre` the rig takes (1: all of it).
  Vector3 followScale{1.0f, 1.0f, 1.0f};
  Vector3 followCentre;
  // World box the rig's position is held inside.
  bool confine = false;
  Vector3 confineMin{-1e6f, -1e6f, -1e6f};
  Vector3 confineMax{1e6f, 1e6f, 1e6f};
  bool reactToImpulses = true;
  int32_t impulseChannelMask = -1;
  float impulseGain = 1.0f;

  // Changes the target; the next update starts from where the rig is, so the switch is smoothed.
  void SetFollow(Transform* target);
  // Jumps to the goal at once (after a teleport of the target).
  void SnapToTarget();
  // Where the rig is without shake.
  Vector3 followedPosition() const { return base_; }

  void Start() override;
  void LateUpdate() override;
  // The rig's followed place, the corridor's centre line and its box are world places.
  void OnWorldShift(Vector3 delta) override;
  void Fields(FieldVisitor& v) override;

 private:
  Vector3 Goal() const;
  Vector3 Confined(Vector3 p) const;

  Vector3 base_;
  bool hasBase_ = false;
};

}  // namespace sky
