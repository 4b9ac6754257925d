// A component of the racing avatar that plays animations on the avatar's body (the race's punch): when a
// downloaded model dresses the avatar, it hears the animator of the body the player sees.
#pragma once

namespace sky {
class Animator;
}

namespace skyvane {

class IAvatarAnimatorUser {
 public:
  virtual ~IAvatarAnimatorUser() = default;
  virtual void SetAnimator(sky::Animator* animator) = 0;
};

}  // namespace skyvane
