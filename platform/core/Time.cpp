/*
 * Answers time queries from the current engine's TimeState, so the same call gives different
 * values under different engines. During a fixed step the delta and game-time getters switch to
 * the fixed values. The wall clock is separate: one slot shared by the process.
 */
#include "platform/core/Time.h"

#include <chrono>
#include <ctime>

#include "platform/core/Engine.h"

namespace sky {

int64_t SystemWallClock::NowUnixMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemWallClock::LocalOffsetMinutes() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  // Reading both broken-down times as UTC leaves just the zone offset: local 14:00 against UTC
  // 12:00 gives 7200 s, so 120; zones behind UTC come out negative.
  return static_cast<int>((timegm(&local) - timegm(&utc)) / 60);
}

namespace {
std::shared_ptr<IWallClock>& ClockSlot() {
  static std::shared_ptr<IWallClock> clock = std::make_shared<SystemWallClock>();
  return clock;
}
TimeState& T() { return Engine::Current().time(); }
}  // namespace

float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledDeltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::set_fixedDeltaTime(float v) {
  // Zero, negative and NaN steps are ignored and the old step stays.
  if (v > 0) T().fixedDeltaTime = v;
}
float Time::time() { return static_cast<float>(timeAsDouble()); }
// The double matters in long sessions: past 131072 s a float moves in steps of 1/64 s.
double Time::timeAsDouble() { return T().inFixedStep ? T().fixedTime : T().time; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
double Time::unscaledTimeAsDouble() { return T().unscaledTime; }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::timeScale() { return T().timeScale; }
void Time::set_timeScale(float v) { T().timeScale = v < 0 ? 0 : v; }
int64_t Time::frameCount() { return T().frameCount; }
int64_t Time::fixedStepCount() { return T().fixedStepCount; }
float Time::realtimeSinceStartup() { return static_cast<float>(T().realtimeSinceStartup); }
bool Time::inFixedTimeStep() { return T().inFixedStep; }
int Time::targetFrameRate() { return T().targetFrameRate; }
void Time::set_targetFrameRate(int fps) { T().targetFrameRate = fps; }
const IWallClock& Time::clock() { return *ClockSlot(); }
void Time::SetClock(std::shared_ptr<IWallClock> clock) {
  // The slot is never left null, since clock() dereferences it unchecked. Replacing a clock may
  // destroy the old one, so don't keep the reference clock() returned.
  ClockSlot() = clock ? std::move(clock) : std::make_shared<SystemWallClock>();
}

}  // namespace sky
