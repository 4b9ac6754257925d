#include "game/core/LoadingUIController.h"

namespace skyvane {

void LoadingUIController::ChangeAnimation() {
  // A loading screen without its character is still a loading screen.
  if (sky::Animator* a = characterAnimator.Get()) a->SetTrigger(kSecondAnimTrigger);
}

}  // namespace skyvane
