/*
 * Adds up the time the application spends in focus and, on exit, turns it into a play-time event
 * before quitting. Focus changes either open a period by storing its start or close it by adding
 * its length to the running total, and readers add the open period on top. The exit path runs in
 * callbacks: a token is asked for, its answer builds the event, and the event's outcome quits the
 * engine. One tracker survives scene loads, so the total carries across them.
 */
#include "game/backend/ApplicationFocusTracker.h"

#include <fmt/format.h>

#include "game/backend/EventLogger.h"
#include "game/backend/IPlatformIdentity.h"

namespace skyvane {

namespace {
const char* Flag(bool value) { return value ? "True" : "False"; }
}  // namespace

std::string FormatTimeSpan(std::chrono::steady_clock::duration span) {
  using namespace std::chrono;
  // Ticks are 100 ns, which gives the seven decimals. 36,615,000,000 ticks are 3661 whole seconds
  // and a remainder of 5,000,000, printed as 01:01:01.5000000. Hours are not wrapped into days.
  const auto ticks = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(span).count();
  const int64_t seconds = ticks / 10000000;
  return fmt::format("{:02}:{:02}:{:02}.{:07}", seconds / 3600, seconds / 60 % 60, seconds % 60, ticks % 10000000);
}

void ApplicationFocusTracker::Awake() {
  if (ApplicationFocusTracker* existing = instance_.Get(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  instance_ = this;
  sky::DontDestroyOnLoad(gameObject());
}

void ApplicationFocusTracker::OnDestroy() {
  // A duplicate destroyed in Awake also passes through here and must not clear the reference to
  // the surviving tracker.
  if (instance_.Get() == this) instance_.Reset();
}

ApplicationFocusTracker::Clock::duration ApplicationFocusTracker::CurrentPlayedTime() {
  sky::Log::Info(std::string("Value of focused check ") + Flag(isFocused));
  return isFocused ? totalActiveTime + (now() - lastFocusTime) : totalActiveTime;
}

// Both tests compare with the old state, so a repeated notification neither restarts an open
// period nor adds a closed one twice; isFocused must therefore change last. Focus gained at 10 s,
// lost at 25 s and regained at 40 s gives 15 + 5 = 20 s when read at 45 s.
void ApplicationFocusTracker::OnApplicationFocusChanged(bool hasFocus) {
  sky::Log::Info(std::string(" Has focus ") + Flag(hasFocus));
  if (hasFocus && !isFocused) lastFocusTime = now();
  if (!hasFocus && isFocused) totalActiveTime += now() - lastFocusTime;
  isFocused = hasFocus;
}

void ApplicationFocusTracker::LogTime() {
  IPlatformIdentity* identity = IPlatformIdentity::Current();
  if (!identity) {
    // Without an identity holder no token answer could ever come, and the exit button would do nothing.
    sky::Log::Warning("Play time: no identity service, so no play-time event; quitting");
    QuitApplication();
    return;
  }
  sky::Ref<ApplicationFocusTracker> self(this);
  // The answer may arrive after this component is gone, so the callback holds a checked reference
  // rather than a bare pointer.
  identity->GetToken([self](bool success, const std::string& token) {
    if (ApplicationFocusTracker* tracker = self.Get()) tracker->OnGetTokenMainMenu(success, token);
  });
}

void ApplicationFocusTracker::OnGetTokenMainMenu(bool success, const std::string& token) {
  sky::Log::Info(std::string("Token for main menu ") + Flag(success));
  if (!success) {
    sky::Log::Info("TOKEN: token not found due to " + token);
    // A guest has no token to send the event with, and waiting for one would leave the exit button dead.
    IPlatformIdentity* identity = IPlatformIdentity::Current();
    if (!identity || !identity->isLoggedIn()) {
      sky::Log::Info("Play time: a guest leaves without the play-time event");
      QuitApplication();
    }
    return;
  }
  const EventLogger::Headers headers = EventLogger::RequestHeaders(token);
  GameEventLogData body;
  body.event_type = kPlayTimeEvent;
  // Part seconds are cut off, not rounded: 59.9 s is sent as 59.
  body.score = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(CurrentPlayedTime()).count());
  EventLogger* logger = EventLogger::Instance();
  if (!logger) {
    sky::Log::Warning("Play time: no event logger, so no play-time event; quitting");
    QuitApplication();
    return;
  }
  logger->RaiseEventCall(headers, body, &QuitApplication, &QuitApplication);
}

void ApplicationFocusTracker::PrintData() {
  const double seconds = std::chrono::duration<double>(CurrentPlayedTime()).count();
  sky::Log::Info(fmt::format(" Focus Time {} State of isFocused  {}", seconds, Flag(isFocused)));
}

void ApplicationFocusTracker::OnApplicationQuit() {
  sky::Log::Info("Total Application Focus Time: " + FormatTimeSpan(CurrentPlayedTime()));
  sky::Log::Info("Total User Active Time: " + FormatTimeSpan(totalActiveTime - GetIdleTime()));
}

void ApplicationFocusTracker::QuitApplication() {
  // Being static, this can run from an event callback that outlives the tracker; the check covers
  // a call made when no engine is current.
  if (sky::Engine::HasCurrent()) sky::Engine::Current().Quit();
}

}  // namespace skyvane
