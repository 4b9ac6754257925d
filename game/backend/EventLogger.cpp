#include "game/backend/EventLogger.h"

#include <fmt/format.h>

namespace skyvane {

SKY_REGISTER_COMPONENT(EventLogger);

void EventLogger::Awake() {
  if (EventLogger* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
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
