#include "game/backend/BackendModule.h"

#include "game/backend/APIController.h"
#include "game/backend/EventLogger.h"
#include "game/backend/GameConfigData.h"
#include "game/backend/GamingAPIConfig.h"
#include "game/core/GameServices.h"
#include "game/core/GameShellModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterBackendModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterGameShellModule();
  sky::ComponentRegistry::Register<APIController>();
  GameServices::Register<APIController>("APIController");
  sky::ComponentRegistry::Register<EventLogger>();
  sky::Resources::RegisterDataAsset<GamingAPI::GameConfigData>();
  sky::Resources::RegisterDataAsset<GamingAPIConfig>();
}

}  // namespace skyvane
