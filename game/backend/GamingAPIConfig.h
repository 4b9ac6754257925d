// Where the gaming platform is: an authored data asset of addresses. The derived addresses join `baseUrl`
// and a field with "/" as they stand (no check for doubled or missing slashes); the avatar addresses are
// complete. SKYVANE_PLATFORM_URL (for example http://127.0.0.1:8720) points every address at the local
// platform server's layout, for local play. The privacy policy the game links to is a page the platform serves
// (`privacyPolicyURL`); SKYVANE_PRIVACY_URL replaces it for a deployment whose policy lives elsewhere.
#pragma once

#include <string>

#include "platform/core/Core.h"

namespace skyvane {

class GamingAPIConfig : public sky::DataAsset {
 public:
  static constexpr const char* kResourceName = "GamingAPIConfig";
  static constexpr const char* kPlatformSetting = "SKYVANE_PLATFORM_URL";
  static constexpr const char* kPrivacySetting = "SKYVANE_PRIVACY_URL";

  std::string baseUrl;
  std::string initCallUrl;
  std::string eventLogUrl;
  std::string getRanking;
  std::string gameInfoUri;
  std::string playerGameInfo;
  std::string getAvatarURL;
  std::string setAvatarURL;
  std::string privacyPolicyURL;

  std::string InitializeCallURL() const { return baseUrl + "/" + initCallUrl; }
  std::string EventLogURL() const { return baseUrl + "/" + eventLogUrl; }
  std::string GetRanking() const { return baseUrl + "/" + getRanking; }
  std::string GameInfoApi() const { return baseUrl + "/" + gameInfoUri; }
  std::string PlayerGameInfoApi() const { return baseUrl + "/" + playerGameInfo; }

  // Every address on the local platform server at `origin` ("http://127.0.0.1:8720").
  void PointAtLocalServer(const std::string& origin);

  void Fields(sky::FieldVisitor& v) override;
  void OnLoaded() override;
};

}  // namespace skyvane
