#include "game/avatars/AvatarsModule.h"

#include "game/avatars/DLCFetcher.h"
#include "game/core/GameShellModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterAvatarsModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterGameShellModule();
  sky::ComponentRegistry::Register<DLCFetcher>();
}

}  // namespace skyvane
