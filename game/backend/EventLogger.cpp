#include "game/backend/EventLogger.h"

#include <fmt/format.h>

#include "game/backend/IPlatformIdentity.h"
#include "platform/app/AppServices.h"

namespace skyvane {

void EventLogger::Awake() {
  if (EventLogger* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
}

EventLogger::Headers EventLogger::RequestHeaders(const std::string& token) {
  IPlatformIdentity* identity = IPlatformIdentity::Current();
  Headers headers;
  // A refresh that delivered no token answers with an empty one: never send an empty "Bearer ".
  if (identity && identity->isLoggedIn() && !token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
  headers.emplace_back("key", identity ? identity->GameKey() : "");
  sky::IAppServices& app = sky::AppServices::Current();
  headers.emplace_back("device_id", app.deviceUniqueIdentifier());
  headers.emplace_back("platform", app.platformName());
  headers.emplace_back("version", app.version());
  return headers;
}

void EventLogger::OnDestroy() {
  if (instance_.Get() == this) instance_.Reset();
}

void EventLogger::RaiseEventCall(const Headers& header, const GameEventLogData& body, Callback OnSuccess,
                                 Callback OnFail) {
  (void)header;
  (void)OnSuccess;
  // The HTTP path to the gaming platform is not part of this build yet: say so, then report the failure the
  // way a failed request would.
  sky::Log::Warning(fmt::format("Event not sent, no gaming platform client: {}", sky::JsonUtility::ToJson(body)));
  sky::Log::Info(kFailedText);
  if (OnFail) OnFail();
}

}  // namespace skyvane
