// Sends game events to the gaming platform's event log and reads the game's rankings. One instance, kept
// across scene loads; its addresses come from the "Gaming API Config" asset and the game key from
// "Game Config Data" (set on it, else taken from the identity holder, else loaded by name).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/backend/GameConfigData.h"
#include "game/backend/GameEventLogData.h"
#include "game/backend/GamingAPIConfig.h"
#include "game/backend/GamingHeaders.h"
#include "game/backend/LeaderboardRank.h"
#include "platform/core/Core.h"

namespace skyvane {

class EventLogger : public sky::Behaviour {
 public:
  // Request headers in the order they are sent. Values may hold a bearer token: never log them.
  using Headers = GamingHeaders::Headers;
  using Callback = std::function<void()>;
  using RankCallback = std::function<void(const LeaderboardRank& rank)>;

  static EventLogger* Instance() { return instance_.Get(); }

  std::shared_ptr<GamingAPI::GameConfigData> GameConfigData;
  std::shared_ptr<GamingAPIConfig> devGamingApiUrlConfig;

  // The headers every event carries: the bearer token when the player is logged in, the game key, and the
  // device's id, platform and version.
  static Headers RequestHeaders(const std::string& token);

  // POSTs `body` to the event log with the caller's headers; "Raise event success" and OnSuccess, or
  // "Event logging failed" and OnFail. Nothing is retried.
  void RaiseEventCall(const Headers& header, const GameEventLogData& body, Callback OnSuccess = {},
                      Callback OnFail = {});
  // The rankings of the game `gameId` (nothing is sent without an id).
  void GetLeaderboardRank(const std::string& gameId, RankCallback callback);

  // The game key to send ("" when none is configured).
  std::string GameKey() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kSuccessText = "Raise event success";
  static constexpr const char* kFailedText = "Event logging failed";
  static constexpr const char* kRankingLinkText = "Game Ranking link ";
  static constexpr const char* kRankingUpdateText = "Invoke for leaderboard update";
  static constexpr const char* kRankingFailedText = "Get Leader Board Data failed";

 private:
  void TakeMissingSettings();

  static inline sky::EngineRef<EventLogger> instance_;
};

}  // namespace skyvane
