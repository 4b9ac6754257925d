/*
 * Answers a focus loss in one of two ways: it clicks the scene's pause button in code or, when
 * none is found, pauses the controller directly and remembers it in held_. Only the second way
 * leaves something for the returning focus to undo.
 */
#include "game/run/FocusPause.h"

#include "game/core/GameController.h"
#include "game/run/GameplayController.h"
#include "platform/ui/Button.h"

namespace skyvane {

void FocusPause::OnApplicationFocus(bool hasFocus) {
  if (hasFocus) {
    GameplayController* controller = held_.Get();
    held_ = nullptr;
    // A time scale that is no longer 0 means the run was already let go by other means, so it is
    // left alone.
    if (controller && sky::Time::timeScale() == 0.0f) controller->ResumeGame();
    return;
  }
  GameController* hub = GameController::Current();
  if (hub && hub->isGameOver) return;
  GameplayController* controller = hub ? hub->_gameplayController.Get() : nullptr;
  if (!controller) controller = sky::FindObjectOfType<GameplayController>();
  // Already held by the player (or not in a run at all): nothing to do, and nothing to undo later.
  if (!controller || !controller->isActiveAndEnabled() || sky::Time::timeScale() == 0.0f) return;
  if (sky::Button* pause = PauseButton()) {
    pause->onClick.Invoke();
    return;
  }
  controller->PauseGame();
  held_ = controller;
}

sky::Button* FocusPause::PauseButton() {
  for (sky::Button* b : sky::FindObjectsOfType<sky::Button>()) {
    for (const sky::PersistentCall& call : b->onClick.persistentCalls) {
      if (call.component == "GameplayController" && call.method == "PauseGame") return b;
    }
  }
  return nullptr;
}

}  // namespace skyvane
