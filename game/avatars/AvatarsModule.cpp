#include "game/avatars/AvatarsModule.h"

#include "game/avatars/DLCFetcher.h"
#include "game/powerups/PowerupsModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterAvatarsModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterPowerupsModule();
  sky::ComponentRegistry::Register<DLCFetcher>();
}

}  // namespace skyvane
