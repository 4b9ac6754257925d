/*
 * Turns each avatar's z into a fraction of the race length and that fraction into a pointer's x on
 * the bar. SetFollowers binds the avatars and SetPositionBar opens the gate that Update checks, in
 * either order. Until the gate is open and an opponent and a track are there, Update leaves both
 * pointers alone.
 */
#include "game/multiplayer/RaceBarController.h"

#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::Multiplayer {

void RaceBarController::SetFollowers(sky::GameObject* player, sky::GameObject* opp) {
  if (player) _player = player->transform();
  if (opp) _opponent = opp->transform();
}

void RaceBarController::SetPositionBar(bool active) {
  if (sky::GameObject* bar = positionBar.Get()) bar->SetActive(active);
  _allowBarUpdation = active;
}

// Only x changes; the pointer keeps the height it was laid out at.
void RaceBarController::MovePointer(sky::RectTransform* pointer, float x) {
  if (!pointer) return;
  const sky::Vector2 at = pointer->anchoredPosition();
  pointer->set_anchoredPosition(sky::Vector2(x, at.y));
}

void RaceBarController::SetPlayerPointer(float percentage) { MovePointer(playerPointer.Get(), maxRectDistance * percentage); }

void RaceBarController::SetEnemyPointer(float percentage) {
  MovePointer(opponentPointer.Get(), maxRectDistance * percentage);
}

// The result is not clamped: on a length of 600, z 150 gives 0.25 and z 630 gives 1.05. With a
// maxRectDistance of 400 those put the pointer at 100 and 420.
float RaceBarController::Fraction(float z) const {
  const PatchManagerMultiplayer* track = patchManager.Get();
  const float length = track ? track->raceLength : 0.0f;
  return length > 0.0f ? z / length : 0.0f;
}

void RaceBarController::Update() {
  const sky::Transform* opponent = _opponent.Get();
  const PatchManagerMultiplayer* track = patchManager.Get();
  if (!opponent || !track || !_allowBarUpdation) return;
  // A race without a length has nowhere to put the pointers; say so once rather than divide by zero.
  if (track->raceLength <= 0.0f) {
    if (!noLengthLogged_) sky::Log::Error("RaceBarController: the race has no length; the pointers stay where they are");
    noLengthLogged_ = true;
    return;
  }
  // A missing player skips only its own pointer, while a missing opponent has already stopped both
  // above.
  if (const sky::Transform* player = _player.Get()) SetPlayerPointer(Fraction(player->position().z));
  SetEnemyPointer(Fraction(opponent->position().z));
}

void RaceBarController::Fields(sky::FieldVisitor& v) {
  v("maxRectDistance", maxRectDistance);
  v("patchManager", patchManager);
  v("playerPointer", playerPointer);
  v("opponentPointer", opponentPointer);
  v("positionBar", positionBar);
}

}  // namespace skyvane::Multiplayer
