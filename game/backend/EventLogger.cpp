/*
 * Sends game events and asks for rankings through coroutines on this component, with one instance
 * reachable through instance_. Before each call TakeMissingSettings fills in whatever addresses or
 * key source is still unset, and a call without addresses ends with a warning. The answers come
 * back in lambdas that log the outcome and call the caller's callback. RequestHeaders is separate:
 * the caller builds the headers with it and passes them to RaiseEventCall.
 */
#include "game/backend/EventLogger.h"

#include <fmt/format.h>

#include "game/backend/IPlatformIdentity.h"
#include "platform/http/FileUrl.h"

namespace skyvane {

void EventLogger::Awake() {
  if (EventLogger* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
}

void EventLogger::Start() { TakeMissingSettings(); }

void EventLogger::OnDestroy() {
  // A duplicate removed in Awake comes through here as well; the comparison keeps it from clearing
  // the surviving instance.
  if (instance_.Get() == this) instance_.Reset();
}

void EventLogger::Fields(sky::FieldVisitor& v) {
  v("GameConfigData", GameConfigData);
  v("devGamingApiUrlConfig", devGamingApiUrlConfig);
}

// Called at Start and again before each request, so an identity holder that appears later is still
// used. Settings that are already present are never replaced.
void EventLogger::TakeMissingSettings() {
  IPlatformIdentity* identity = IPlatformIdentity::Current();
  // The identity holder's addresses come first, and the asset is loaded by name only if they are
  // missing too.
  if (!devGamingApiUrlConfig && identity) devGamingApiUrlConfig = identity->PlatformAddresses();
  if (!devGamingApiUrlConfig) devGamingApiUrlConfig = sky::Resources::Load<GamingAPIConfig>(GamingAPIConfig::kResourceName);
  // The key: set here, else the login bridge's (GameKey), else the shipped asset.
  if (!GameConfigData && (!identity || identity->GameKey().empty()))
    GameConfigData = sky::Resources::Load<GamingAPI::GameConfigData>(GamingAPI::GameConfigData::kResourceName);
}

std::string EventLogger::GameKey() const {
  // Once an asset is set its key is final: even an empty one is returned without asking the
  // identity holder.
  if (GameConfigData) return GameConfigData->gameKey.value;
  IPlatformIdentity* identity = IPlatformIdentity::Current();
  return identity ? identity->GameKey() : std::string();
}

EventLogger::Headers EventLogger::RequestHeaders(const std::string& token) {
  IPlatformIdentity* identity = IPlatformIdentity::Current();
  // Works without a logger in the scene: the key then comes from the identity holder, or stays
  // empty when there is none.
  EventLogger* logger = Instance();
  std::string key;
  if (logger) key = logger->GameKey();
  else if (identity) key = identity->GameKey();
  return GamingHeaders::Event(token, identity && identity->isLoggedIn(), key);
}

void EventLogger::RaiseEventCall(const Headers& header, const GameEventLogData& body, Callback OnSuccess,
                                 Callback OnFail) {
  TakeMissingSettings();
  if (!devGamingApiUrlConfig) {
    sky::Log::Warning("Event log: no \"Gaming API Config\" is set; the event is not sent");
    sky::Log::Info(kFailedText);
    // OnFail is called before this function returns here, while a failed transfer reports it from
    // the request's callback.
    if (OnFail) OnFail();
    return;
  }
  const std::string url = devGamingApiUrlConfig->EventLogURL();
  StartCoroutine(HttpClientUtility::PostCallbackWithHeaders(
      url, header,
      [OnSuccess = std::move(OnSuccess), OnFail = std::move(OnFail)](sky::HttpRequest& request) {
        if (request.result() == sky::HttpResult::Success) {
          sky::Log::Info(kSuccessText);
          if (OnSuccess) OnSuccess();
          return;
        }
        sky::Log::Info(kFailedText);
        sky::Log::Warning(fmt::format("Event log: {} ({})", request.error(), request.url()));
        if (OnFail) OnFail();
      },
      body));
}

void EventLogger::GetLeaderboardRank(const std::string& gameId, RankCallback callback) {
  if (gameId.empty()) return;
  TakeMissingSettings();
  if (!devGamingApiUrlConfig) {
    sky::Log::Warning("Rankings: no \"Gaming API Config\" is set; they are not asked for");
    return;
  }
  // The id is one path segment whatever it holds.
  const std::string url = devGamingApiUrlConfig->GetRanking() + "/" + sky::PercentEncode(gameId);
  sky::Log::Info(kRankingLinkText + url);
  StartCoroutine(HttpClientUtility::GetRequest(url, [callback = std::move(callback)](sky::HttpRequest& request) {
    LeaderboardRank rank;
    // Starts as the transfer's error. Deserialize runs only after a successful transfer and puts
    // its own reason here, so the warning below names whichever step failed.
    std::string error = request.error();
    if (request.result() == sky::HttpResult::Success && sky::JsonMapper::Deserialize(request.text(), rank, error)) {
      sky::Log::Info(kRankingUpdateText);
      if (callback) callback(rank);
      return;
    }
    // The caller's callback is not called on failure, so a caller waiting for rankings hears
    // nothing.
    sky::Log::Info(kRankingFailedText);
    sky::Log::Warning(fmt::format("Rankings: {} ({})", error, request.url()));
  }));
}

}  // namespace skyvane
