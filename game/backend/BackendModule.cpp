/*
 * Makes the backend's components and data assets known to the engine. The game shell's
 * registration runs first, then each component type goes to the component registry, and the two
 * data assets to the resource registry. APIController and LeaderBoardManager are also entered in
 * GameServices under a text name. A repeated call does nothing.
 */
#include "game/backend/BackendModule.h"

#include "game/backend/APIController.h"
#include "game/backend/ApplicationFocusTracker.h"
#include "game/backend/DownloadManager.h"
#include "game/backend/EventLogger.h"
#include "game/backend/GameConfigData.h"
#include "game/backend/GamingAPIConfig.h"
#include "game/backend/LeaderBoardManager.h"
#include "game/backend/ResourceManager.h"
#include "game/backend/ServerController.h"
#include "game/backend/ServerRequest.h"
#include "game/core/GameServices.h"
#include "game/core/GameShellModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterBackendModule() {
  static bool registered = false;
  // The flag is raised before the first registration, so a call that arrives while the work is
  // still going on returns as well.
  if (std::exchange(registered, true)) return;
  RegisterGameShellModule();
  sky::ComponentRegistry::Register<APIController>();
  GameServices::Register<APIController>("APIController");
  sky::ComponentRegistry::Register<LeaderBoardManager>();
  GameServices::Register<LeaderBoardManager>("LeaderBoardManager");
  sky::ComponentRegistry::Register<EventLogger>();
  sky::ComponentRegistry::Register<DownloadManager>();
  sky::ComponentRegistry::Register<ResourceManager>();
  sky::ComponentRegistry::Register<ApplicationFocusTracker>();
  sky::ComponentRegistry::Register<API::Server::ServerController>();
  sky::ComponentRegistry::Register<API::Server::HttpRequest>();
  sky::Resources::RegisterDataAsset<GamingAPI::GameConfigData>();
  sky::Resources::RegisterDataAsset<GamingAPIConfig>();
}

}  // namespace skyvane
