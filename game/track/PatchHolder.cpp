/*
 * Chooses between the race and single-player track managers by isPatchMultiplayer, which Awake
 * settles before Start reads it, and passes the three patch lists over once.
 */
#include "game/track/PatchHolder.h"

#include "game/core/GameController.h"
#include "game/track/PatchManager.h"

namespace skyvane {

void PatchHolder::Awake() {
  const GameController* hub = GameController::Current();
  // This only ever turns the flag on, so a holder configured for multiplayer keeps that setting
  // whatever the mode or when there is no hub.
  if (hub && hub->selectedGameMode == GameModes::Multiplayer) isPatchMultiplayer = true;
}

void PatchHolder::Start() {
  PatchTrack* manager = isPatchMultiplayer ? PatchTrack::RaceTrackManager()
                                           : static_cast<PatchTrack*>(PatchManager::Instance.Get());
  if (!manager) {
    sky::Log::Error(isPatchMultiplayer ? "PatchHolder: no race track manager takes this environment's patches"
                                       : "PatchHolder: no patch manager takes this environment's patches");
    return;
  }
  manager->PopulatePatchArray(ActivePatches, SpecialPatches, Triggers);
}

void PatchHolder::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("ActivePatches", ActivePatches);
  v("SpecialPatches", SpecialPatches);
  v("Triggers", Triggers);
  v("isPatchMultiplayer", isPatchMultiplayer);
  v("isFirstEnvironment", isFirstEnvironment);
}

}  // namespace skyvane
