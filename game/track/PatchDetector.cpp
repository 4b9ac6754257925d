/*
 * Start looks up one track manager, the race's or the single-player one as isMultiplayer says, and
 * OnTriggerEnter picks its calls on that manager by the tag of the volume touched. A contact that
 * finds neither manager does nothing.
 */
#include "game/track/PatchDetector.h"

#include "game/player/PlayerMovement.h"
#include "game/run/TutorialManager.h"
#include "game/track/PatchManager.h"
#include "platform/physics/Collider.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

void PatchDetector::Start() {
  if (isMultiplayer) {
    // The race's track (game/multiplayer), found as the track it is.
    for (PatchTrack* track : sky::FindObjectsOfType<PatchTrack>()) {
      if (!track->IsRaceTrack()) continue;
      m_PatchManagerMultiplayer = track;
      break;
    }
  } else {
    m_PatchManager = sky::FindObjectOfType<PatchManager>();
  }
  m_PlayerMovement = GetComponent<PlayerMovement>();
}

void PatchDetector::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("m_TutorialManager", m_TutorialManager);
  v("isMultiplayer", isMultiplayer);
}

void PatchDetector::OnTriggerEnter(sky::Collider* other) {
  if (!sky::IsAlive(other)) return;
  if (isMultiplayer) {
    // The opponent's copy of an avatar crosses this device's patches too; only the local avatar drives them.
    const sky::NetworkView* view = GetComponent<sky::NetworkView>();
    // An avatar without a network view passes this test and is treated as local.
    if (view && !view->IsMine()) return;
  }
  sky::GameObject* volume = other->gameObject();
  // Read before any retagging below, so a first crossing of a "FirstPatch" volume recycles nothing.
  const bool patchCrossed = volume->CompareTag(PatchTrack::kPatchTriggerTag);

  PatchTrack* track = nullptr;
  if (PatchTrack* race = m_PatchManagerMultiplayer.Get()) {
    track = race;
  } else if (PatchManager* single = m_PatchManager.Get()) {
    track = single;
  } else {
    return;
  }

  if (patchCrossed) track->MovePreviousPatchForward();
  if (volume->CompareTag(PatchTrack::kFirstPatchTag)) {
    // From now on this volume counts as an ordinary patch, so touching it again recycles a patch
    // and does not remove an environment a second time.
    volume->set_tag(PatchTrack::kPatchTriggerTag);
    track->RemovePreviousEnvironment();
  }
  if (volume->CompareTag(PatchTrack::kSpecialPatchTag)) track->MovePreviousPatchForward();

  // Comparing with the single-player manager keeps a race from ever completing the tutorial.
  if (track == m_PatchManager.Get() && volume->CompareTag(PatchTrack::kTutorialCompleteTag)) {
    // The collider is switched off so that this volume cannot report the end of the tutorial
    // twice.
    other->set_enabled(false);
    if (TutorialManager* tutorial = m_TutorialManager.Get()) {
      tutorial->TutorialComplete();
    } else {
      sky::Log::Warning("PatchDetector: reached the end of the tutorial, but no tutorial is set");
    }
  }
}

void PatchDetector::SetAllPatches(bool active) {
  PatchTrack* race = m_PatchManagerMultiplayer.Get();
  // Outside a race this reference is never found, so the call does nothing.
  if (!race) return;
  for (const auto& patch : race->ActivePatches)
    if (sky::GameObject* go = patch.Get()) go->SetActive(active);
}

}  // namespace skyvane
