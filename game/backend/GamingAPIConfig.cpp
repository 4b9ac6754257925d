/*
 * Lists the address fields for loading and lets two environment settings override them afterwards.
 * A setting that is unset or empty leaves the authored addresses alone.
 */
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
  v("privacyPolicyURL", privacyPolicyURL);
}

void GamingAPIConfig::PointAtLocalServer(const std::string& origin) {
  std::string root = origin;
  while (!root.empty() && root.back() == '/') root.pop_back();
  // Trailing slashes are gone by now, so an origin "R/" gives "R/api", and EventLogURL() gives
  // "R/api/game/event".
  baseUrl = root + "/api";
  initCallUrl = "game/init";
  eventLogUrl = "game/event";
  getRanking = "game/ranking";
  gameInfoUri = "game/info";
  playerGameInfo = "game/player";
  getAvatarURL = root + "/api/avatar/get";
  setAvatarURL = root + "/api/avatar/set";
  privacyPolicyURL = root + "/privacy";
}

void GamingAPIConfig::OnLoaded() {
  if (const char* origin = std::getenv(kPlatformSetting); origin && *origin) PointAtLocalServer(origin);
  // Must come second, because PointAtLocalServer also writes privacyPolicyURL and would overwrite
  // this one.
  if (const char* privacy = std::getenv(kPrivacySetting); privacy && *privacy) privacyPolicyURL = privacy;
}

}  // namespace skyvane
