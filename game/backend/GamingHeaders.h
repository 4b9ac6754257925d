// The gaming platform's request headers, call by call, in the order each call sends them ("Content-Type"
// comes first from the request layer). Values may hold a bearer token or the game key: never log them.
#pragma once

#include <string>

#include "game/backend/HttpClientUtility.h"

namespace skyvane::GamingHeaders {

using Headers = HttpClientUtility::Headers;

// The device's own values, as the platform names them.
struct Device {
  std::string deviceId;
  std::string platform;
  std::string version;
  static Device Current();
};

// An empty token never becomes a bare "Bearer ".
Headers Init(const std::string& token, const std::string& gameKey, const Device& device = Device::Current());
Headers Event(const std::string& token, bool loggedIn, const std::string& gameKey,
              const Device& device = Device::Current());
Headers GameInfo(const std::string& gameKey);
Headers PlayerGameInfo(const std::string& token, const std::string& gameKey);
Headers AvatarGet(const std::string& token);
Headers AvatarSet(const std::string& token);

}  // namespace skyvane::GamingHeaders
