#include "game/identity/IdentityModule.h"

#include "game/backend/BackendModule.h"
#include "game/backend/IPlatformIdentity.h"
#include "game/identity/SSOHelper.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterIdentityModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterBackendModule();
  IPlatformIdentity::SetLookup([]() -> IPlatformIdentity* { return SSOHelper::Instance(); });
  sky::ComponentRegistry::Register<SSOHelper>();
}

}  // namespace skyvane
