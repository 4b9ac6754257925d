#include "game/core/LoadingUIController.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(LoadingUIController);

void LoadingUIController::ChangeAnimation() {
  // A loading screen without its character is still a loading screen.
  if (sky::Animator* a = characterAnimator.Get()) a->SetTrigger(kSecondAnimTrigger);
}

}  // namespace skyvane
