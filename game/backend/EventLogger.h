// Sends game events to the gaming platform's event log. This is the event path only: with no gaming-platform
// client configured, an event is not sent, and the caller hears of it as a failure.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/backend/GameEventLogData.h"
#include "platform/core/Core.h"

namespace skyvane {

class EventLogger : public sky::Behaviour {
 public:
  // Request headers in the order they are sent. Values may hold a bearer token: never log them.
  using Headers = std::vector<std::pair<std::string, std::string>>;
  using Callback = std::function<void()>;

  static EventLogger* Instance() { return instance_.Get(); }

  // The headers every event carries: the bearer token when the player is logged in, the game key, and the
  // device's id, platform and version.
  static Headers RequestHeaders(const std::string& token);

  void RaiseEventCall(const Headers& header, const GameEventLogData& body, Callback OnSuccess = {},
                      Callback OnFail = {});

  void Awake() override;
  void OnDestroy() override;

  static constexpr const char* kFailedText = "Event logging failed";

 private:
  static inline sky::EngineRef<EventLogger> instance_;
};

}  // namespace skyvane
