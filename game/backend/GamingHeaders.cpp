/*
 * Builds the header lists for the gaming-platform calls as name and value pairs, which the request
 * layer later sets one by one in list order. The builders keep no state: token, game key and
 * device values come in as arguments. Those that may send a token pass it through one helper, so
 * an empty token leaves no Authorization entry at all.
 */
#include "game/backend/GamingHeaders.h"

#include "platform/app/AppServices.h"

namespace skyvane::GamingHeaders {

namespace {
void Bearer(Headers& h, const std::string& token) {
  if (!token.empty()) h.emplace_back("Authorization", "Bearer " + token);
}
}  // namespace

Device Device::Current() {
  sky::IAppServices& app = sky::AppServices::Current();
  return {app.deviceUniqueIdentifier(), app.platformName(), app.version()};
}

Headers Init(const std::string& token, const std::string& gameKey, const Device& device) {
  Headers h;
  Bearer(h, token);
  h.emplace_back("key", gameKey);
  h.emplace_back("platform", device.platform);
  h.emplace_back("device_id", device.deviceId);
  h.emplace_back("version", device.version);
  return h;
}

Headers Event(const std::string& token, bool loggedIn, const std::string& gameKey, const Device& device) {
  Headers h;
  // Unlike Init, a token that is not empty is still left out while loggedIn is false.
  if (loggedIn) Bearer(h, token);
  h.emplace_back("key", gameKey);
  // Here device_id goes before platform, the reverse of Init; sharing one helper would change the
  // order sent.
  h.emplace_back("device_id", device.deviceId);
  h.emplace_back("platform", device.platform);
  h.emplace_back("version", device.version);
  return h;
}

Headers GameInfo(const std::string& gameKey) { return {{"key", gameKey}}; }

Headers PlayerGameInfo(const std::string& token, const std::string& gameKey) {
  Headers h;
  Bearer(h, token);
  h.emplace_back("key", gameKey);
  return h;
}

Headers AvatarGet(const std::string& token) {
  Headers h;
  Bearer(h, token);
  h.emplace_back("Content-Type", "application/json");
  return h;
}

Headers AvatarSet(const std::string& token) {
  Headers h;
  Bearer(h, token);
  return h;
}

}  // namespace skyvane::GamingHeaders
