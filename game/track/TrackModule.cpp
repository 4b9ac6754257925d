/*
 * Registers the track's component types so that scene data can name them, and connects
 * ITrackManager to the single-player manager.
 */
#include "game/track/TrackModule.h"

#include "game/player/ITrackManager.h"
#include "game/run/RunModule.h"
#include "game/track/AnimTrigger.h"
#include "game/track/Coin.h"
#include "game/track/DestroyAfterDelay.h"
#include "game/track/Door.h"
#include "game/track/DoorCloseTrigger.h"
#include "game/track/ObjectPooler.h"
#include "game/track/ObjectsSpawner.h"
#include "game/track/PatchDetector.h"
#include "game/track/PatchHolder.h"
#include "game/track/PatchManager.h"
#include "game/track/RotateObject.h"
#include "game/track/WorldRecentre.h"
#include "platform/anim/AnimationEvents.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterTrackModule() {
  static bool registered = false;
  // The flag is set before the work starts, so a repeated call, even one made from within a
  // registration below, returns at once.
  if (std::exchange(registered, true)) return;
  RegisterRunModule();
  // Instance is read at each lookup, not here, so this can run before a manager exists and a later
  // scene's manager is still found.
  ITrackManager::SetSinglePlayerLookup([]() -> ITrackManager* { return PatchManager::Instance.Get(); });
  sky::ComponentRegistry::Register<AnimTrigger>();
  sky::ComponentRegistry::Register<Coin>();
  sky::ComponentRegistry::Register<DestroyAfterDelay>();
  sky::ComponentRegistry::Register<Door>();
  sky::ComponentRegistry::Register<DoorCloseTrigger>();
  SKY_REGISTER_ANIMATION_EVENT(DoorCloseTrigger, DoorSound);
  sky::ComponentRegistry::Register<ObjectPooler>();
  sky::ComponentRegistry::Register<ObjectsSpawner>();
  sky::ComponentRegistry::Register<PatchDetector>();
  sky::ComponentRegistry::Register<PatchHolder>();
  sky::ComponentRegistry::Register<PatchManager>();
  sky::ComponentRegistry::Register<RotateObject>();
  sky::ComponentRegistry::Register<WorldRecentre>();
}

}  // namespace skyvane
