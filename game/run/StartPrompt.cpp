/*
 * Each frame, switches the prompt object to match Wanted, which combines the game's state, the
 * tutorial object and the avatar's movement.
 */
#include "game/run/StartPrompt.h"

#include "game/core/GameController.h"
#include "game/player/PlayerMovement.h"

namespace skyvane {

bool StartPrompt::Wanted() const {
  GameController* hub = GameController::Current();
  PlayerMovement* movement = player.Get();
  // A missing hub or avatar also hides the prompt.
  if (!hub || !movement || !hub->isGameStarted || hub->isGameOver || hub->isTutorial) return false;
  if (sky::GameObject* lessons = tutorial.Get(); lessons && lessons->activeInHierarchy()) return false;
  return !movement->HasPlayerStartedMoving() && movement->gameObject()->activeInHierarchy();
}

void StartPrompt::Update() {
  sky::GameObject* shown = prompt.Get();
  if (!shown) return;
  const bool want = Wanted();
  // Comparing first limits SetActive to real changes, though Update runs every frame.
  if (shown->activeSelf() != want) shown->SetActive(want);
}

void StartPrompt::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("prompt", prompt);
  v("player", player);
  v("tutorial", tutorial);
}

}  // namespace skyvane
