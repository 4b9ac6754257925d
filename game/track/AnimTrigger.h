// Starts a door's opening animation when the player enters this volume.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Core.h"

namespace skyvane {

class AnimTrigger : public sky::Behaviour {
 public:
  // The id of the trigger parameter "OpenDoor", computed once per program run.
  static inline const int OpenDoor = sky::Animator::StringToHash("OpenDoor");

  sky::Ref<sky::Animator> animator;

  void OnTriggerEnter(sky::Collider* other) override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
