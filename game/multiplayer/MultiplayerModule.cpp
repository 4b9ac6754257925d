#include "game/multiplayer/MultiplayerModule.h"

#include "game/avatars/AvatarsModule.h"
#include "game/player/ITrackManager.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterMultiplayerModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterAvatarsModule();
  ITrackManager::SetRaceLookup([]() -> ITrackManager* { return PatchManagerMultiplayer::Instance.Get(); });
  sky::ComponentRegistry::Register<GameplayControllerMultiplayer>();
  sky::ComponentRegistry::Register<PatchManagerMultiplayer>();
}

}  // namespace skyvane
