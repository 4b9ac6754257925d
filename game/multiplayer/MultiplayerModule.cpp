#include "game/multiplayer/MultiplayerModule.h"

#include "game/core/GameShellModule.h"
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/multiplayer/PatchManagerMultiplayer.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterMultiplayerModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterGameShellModule();
  sky::ComponentRegistry::Register<GameplayControllerMultiplayer>();
  sky::ComponentRegistry::Register<PatchManagerMultiplayer>();
}

}  // namespace skyvane
