// The loading screen's character: when the start-up content download has finished, it switches to its
// second animation.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Core.h"

namespace skyvane {

class LoadingUIController : public sky::Behaviour {
 public:
  sky::Ref<sky::Animator> characterAnimator;

  void ChangeAnimation();
  void Fields(sky::FieldVisitor& v) override { v("characterAnimator", characterAnimator); }

  static constexpr const char* kSecondAnimTrigger = "secondAnim";
};

}  // namespace skyvane
