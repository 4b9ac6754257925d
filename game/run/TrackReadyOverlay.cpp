#include "game/run/TrackReadyOverlay.h"

#include "game/core/GameController.h"
#include "game/player/ITrackManager.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiTweens.h"

namespace skyvane {


void TrackReadyOverlay::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("fadeSeconds", fadeSeconds);
}

bool TrackReadyOverlay::TrackReady() {
  // The track lies above the run: it is reached through the player's view of it.
  const ITrackManager* track = ITrackManager::SinglePlayerTrack();
  GameController* hub = GameController::Current();
  return track && track->HoldsFirstEnvironment() && hub && hub->isGameStarted;
}

void TrackReadyOverlay::OnEnable() {
  leaving_ = false;
  if (sky::CanvasGroup* group = GetComponent<sky::CanvasGroup>()) {
    sky::DOKill(group);
    group->set_alpha(1.0f);
  }
}

void TrackReadyOverlay::Update() {
  if (leaving_ || !TrackReady()) return;
  leaving_ = true;
  sky::CanvasGroup* group = GetComponent<sky::CanvasGroup>();
  if (!group || fadeSeconds <= 0.0f) {
    gameObject()->SetActive(false);
    return;
  }
  // The fade runs on real time: the overlay also leaves a run that starts paused.
  group->blocksRaycasts = false;
  sky::Ref<sky::GameObject> self(gameObject());
  sky::DOFade(group, 0.0f, fadeSeconds).SetUpdate(true).OnComplete([self] {
    if (sky::GameObject* go = self.Get()) go->SetActive(false);
  });
}

}  // namespace skyvane
