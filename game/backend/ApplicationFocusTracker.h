// How long the application has had the focus during this run of the program, and the report of that time
// as the event "UE" when the player leaves through the main menu's exit button (the application quits once
// the event has been sent or has failed). Time is measured on a steady clock: changing the device's clock
// does not change the played time.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/core/Core.h"

namespace skyvane {

class ApplicationFocusTracker : public sky::Behaviour {
 public:
  using Clock = std::chrono::steady_clock;

  static ApplicationFocusTracker* Instance() { return instance_.Get(); }

  Clock::time_point lastFocusTime{};
  Clock::duration totalActiveTime{0};
  bool isFocused = false;
  std::string URL;
  // Where "now" comes from (tests set their own).
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  // The focused time so far: finished periods plus the current one.
  Clock::duration CurrentPlayedTime();
  void OnApplicationFocusChanged(bool hasFocus);
  // The exit button: ask for a token, then send "UE" and quit.
  void LogTime();
  void OnGetTokenMainMenu(bool success, const std::string& token);
  void PrintData();
  Clock::duration GetIdleTime() const { return Clock::duration::zero(); }

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool hasFocus) override { OnApplicationFocusChanged(hasFocus); }
  void OnApplicationQuit() override;
  void Fields(sky::FieldVisitor& v) override { v("URL", URL); }

  static constexpr const char* kPlayTimeEvent = "UE";

 private:
  static void QuitApplication();
  static inline sky::EngineRef<ApplicationFocusTracker> instance_;
};

// "hh:mm:ss.fffffff", the way a time span prints.
std::string FormatTimeSpan(std::chrono::steady_clock::duration span);

}  // namespace skyvane
