/*
 * Plays the win or the loss as a chain of tweens on the avatar and ends each chain in
 * SequenceEnded, which tells the listeners. A step that lacks what it needs goes straight to
 * SequenceEnded, so listeners are not left waiting on an animation that cannot start. Listeners
 * must be added before StartSequence, since such a shortcut raises the event within that call.
 */
#include "game/multiplayer/RaceOverController.h"

#include "game/multiplayer/RaceEndObject.h"
#include "game/player/PlayerMovement.h"
#include "platform/anim/Animator.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

namespace {
void FireTrigger(sky::GameObject* avatar, const char* trigger) {
  if (sky::Animator* anim = avatar->GetComponentInChildren<sky::Animator>()) anim->SetTrigger(trigger);
}
}  // namespace

void RaceOverController::StartSequence(sky::GameObject* comingPlayer, bool hasWon) {
  if (hasWon) PlayWinSequence(comingPlayer);
  else PlayLosingSequence(comingPlayer);
}

void RaceOverController::PlayWinSequence(sky::GameObject* IncomingPlayer) {
  if (!IncomingPlayer) return SequenceEnded(true);
  std::vector<sky::Vector3> path;
  if (RaceEndObject* setPiece = raceEndObject.Get()) {
    setPiece->gameObject()->SetActive(true);
    setPiece->transform()->set_localPosition(setPiecePosition);
    // Read only after the set piece has moved, because the way points are world positions and
    // would otherwise describe its old place.
    path = setPiece->GetWaypoints();
  }
  FireTrigger(IncomingPlayer, kWonTrigger);
  if (path.empty()) return SequenceEnded(true);
  // The tween can finish after this controller is gone, so the callback holds a Ref and checks it
  // instead of using a bare this.
  sky::Ref<RaceOverController> self(this);
  sky::DOPath(IncomingPlayer->transform(), path, animationTime, sky::PathType::Linear, sky::PathMode::Full3D, 10)
      .OnComplete([self] {
        if (RaceOverController* c = self.Get()) c->SequenceEnded(true);
      });
}

void RaceOverController::PlayLosingSequence(sky::GameObject* IncomingPlayer) {
  if (!IncomingPlayer) return SequenceEnded(false);
  if (auto* movement = IncomingPlayer->GetComponent<PlayerMovement>()) movement->StopPlayer();
  FireTrigger(IncomingPlayer, kLostTrigger);
  // The camera follows the avatar's second child; swung round, it shows the avatar's face.
  sky::Transform* cameraTarget =
      IncomingPlayer->transform()->childCount() > 1 ? IncomingPlayer->transform()->GetChild(1) : nullptr;
  if (!cameraTarget) return SequenceEnded(false);
  const sky::Vector3 local = cameraTarget->localPosition();
  // Negating z carries the target to the opposite side of the avatar: a local z of -3 ends at 3,
  // with x centred.
  sky::DOLocalMove(cameraTarget, sky::Vector3(0.0f, kFrontViewHeight, -local.z), kTurnSeconds);
  sky::Ref<RaceOverController> self(this);
  sky::Ref<sky::Transform> target(cameraTarget);
  // Runs alongside the move above for the same kTurnSeconds; the drift starts when the turn
  // completes, so listeners hear about 1 + 4 = 5 seconds after the start.
  sky::DOLocalRotate(cameraTarget, cameraTarget->eulerAngles() + sky::Vector3(0.0f, 180.0f, 0.0f), kTurnSeconds)
      .OnComplete([self, target] {
        sky::Transform* t = target.Get();
        // The target can vanish during the turn; the sequence then ends without the drift.
        if (!t) {
          if (RaceOverController* c = self.Get()) c->SequenceEnded(false);
          return;
        }
        sky::DOLocalMoveZ(t, t->localPosition().z - kDriftDistance, kDriftSeconds).OnComplete([self] {
          if (RaceOverController* c = self.Get()) c->SequenceEnded(false);
        });
      });
}

void RaceOverController::SequenceEnded(bool hasWon) {
  // Each listener hears of one sequence only.
  onSequenceEnded.Invoke(hasWon);
  onSequenceEnded.Clear();
}

void RaceOverController::Fields(sky::FieldVisitor& v) {
  v("raceEndObject", raceEndObject);
  v("animationTime", animationTime);
  v("setPiecePosition", setPiecePosition);
}

}  // namespace skyvane
