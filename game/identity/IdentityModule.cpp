#include "game/identity/IdentityModule.h"

#include "game/core/GameShellModule.h"
#include "game/identity/SSOHelper.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterIdentityModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterGameShellModule();
  sky::ComponentRegistry::Register<SSOHelper>();
}

}  // namespace skyvane
