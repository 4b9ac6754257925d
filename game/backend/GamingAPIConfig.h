// The gaming platform's addresses, an authored data asset. Each call's address is `baseUrl` + "/" + its
// field, joined as they stand (no slash is added or removed); the avatar addresses are complete.
#pragma once

#include <string>

#include "platform/core/Core.h"

namespace skyvane {

class GamingAPIConfig : public sky::DataAsset {
 public:
  std::string baseUrl;
  std::string initCallUrl;
  std::string eventLogUrl;
  std::string getRanking;
  std::string gameInfoUri;
  std::string playerGameInfo;
  std::string getAvatarURL;
  std::string setAvatarURL;

  std::string InitializeCallURL() const { return baseUrl + "/" + initCallUrl; }
  std::string EventLogURL() const { return baseUrl + "/" + eventLogUrl; }
  std::string GetRanking() const { return baseUrl + "/" + getRanking; }
  std::string GameInfoApi() const { return baseUrl + "/" + gameInfoUri; }
  std::string PlayerGameInfoApi() const { return baseUrl + "/" + playerGameInfo; }

  void Fields(sky::FieldVisitor& v) override {
    v("baseUrl", baseUrl);
    v("initCallUrl", initCallUrl);
    v("eventLogUrl", eventLogUrl);
    v("getRanking", getRanking);
    v("gameInfoUri", gameInfoUri);
    v("playerGameInfo", playerGameInfo);
    v("getAvatarURL", getAvatarURL);
    v("setAvatarURL", setAvatarURL);
  }
};

}  // namespace skyvane
