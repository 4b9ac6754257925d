#include "game/backend/GamingAPIConfig.h"

#include <cstdlib>

namespace skyvane {

void GamingAPIConfig::Fields(sky::FieldVisitor& v) {
  v("baseUrl", baseUrl);
  v("initCallUrl", initCallUrl);
  v("eventLogUrl", eventLogUrl);
  v("getRanking", getRanking);
  v("gameInfoUri", gameInfoUri);
  v("playerGameInfo", playerGameInfo);
  v("getAvatarURL", getAvatarURL);
  v("setAvatarURL", setAvatarURL);
}

void GamingAPIConfig::PointAtLocalServer(const std::string& origin) {
  std::string root = origin;
  while (!root.empty() && root.back() == '/') root.pop_back();
  baseUrl = root + "/api";
  initCallUrl = "game/init";
  eventLogUrl = "game/event";
  getRanking = "game/ranking";
  gameInfoUri = "game/info";
  playerGameInfo = "game/player";
  getAvatarURL = root + "/api/avatar/get";
  setAvatarURL = root + "/api/avatar/set";
}

void GamingAPIConfig::OnLoaded() {
  if (const char* origin = std::getenv(kPlatformSetting); origin && *origin) PointAtLocalServer(origin);
}

}  // namespace skyvane
