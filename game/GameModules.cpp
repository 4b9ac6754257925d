#include "game/GameModules.h"

#include "game/achievements/AchievementsModule.h"
#include "game/avatars/AvatarsModule.h"
#include "game/backend/BackendModule.h"
#include "game/core/GameShellModule.h"
#include "game/frontend/FrontendModule.h"
#include "game/identity/IdentityModule.h"
#include "game/multiplayer/MultiplayerModule.h"
#include "game/obstacles/ObstaclesModule.h"
#include "game/player/PlayerModule.h"
#include "game/powerups/PowerupsModule.h"
#include "game/run/RunModule.h"
#include "game/track/TrackModule.h"
#include "platform/core/Registration.h"

namespace skyvane {

void RegisterGameModules() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterGameShellModule();
  RegisterPlayerModule();
  RegisterTrackModule();
  RegisterObstaclesModule();
  RegisterPowerupsModule();
  RegisterRunModule();
  RegisterAchievementsModule();
  RegisterBackendModule();
  RegisterIdentityModule();
  RegisterAvatarsModule();
  RegisterMultiplayerModule();
  RegisterFrontendModule();
}

}  // namespace skyvane
