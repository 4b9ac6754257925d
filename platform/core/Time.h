// Frame time as game code reads it. Game time advances by the frame time times the time scale; a time
// scale of 0 pauses fixed steps and game-time waits while unscaled time keeps running.
#pragma once

#include <cstdint>
#include <memory>

namespace sky {

class Engine;

// The local wall clock, behind an interface so tests can set the date and time.
class IWallClock {
 public:
  virtual ~IWallClock() = default;
  // Milliseconds since the Unix epoch, UTC.
  virtual int64_t NowUnixMs() const = 0;
  // Offset of local time from UTC, in minutes.
  virtual int LocalOffsetMinutes() const = 0;
};

class SystemWallClock : public IWallClock {
 public:
  int64_t NowUnixMs() const override;
  int LocalOffsetMinutes() const override;
};

class ManualWallClock : public IWallClock {
 public:
  explicit ManualWallClock(int64_t unixMs = 0, int offsetMinutes = 0) : now_(unixMs), offset_(offsetMinutes) {}
  int64_t NowUnixMs() const override { return now_; }
  int LocalOffsetMinutes() const override { return offset_; }
  void Set(int64_t unixMs) { now_ = unixMs; }
  void Advance(int64_t ms) { now_ += ms; }
  void SetOffset(int minutes) { offset_ = minutes; }

 private:
  int64_t now_;
  int offset_;
};

struct TimeState {
  double time = 0;              // game time at the start of this frame
  double unscaledTime = 0;      // real time at the start of this frame
  double fixedTime = 0;         // game time of the current (or last) fixed step
  float deltaTime = 0;          // this frame's game time step
  float unscaledDeltaTime = 0;  // this frame's real time step
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  float timeScale = 1.0f;
  int targetFrameRate = -1;
  int64_t frameCount = 0;
  int64_t fixedStepCount = 0;  // fixed steps completed
  bool inFixedStep = false;
  double realtimeSinceStartup = 0;
};

// Static view of the current engine's time, the way game code expects to read it.
class Time {
 public:
  static float deltaTime();  // inside a fixed step, the fixed step
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float v);
  static float time();  // inside a fixed step, the fixed step's time
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float fixedTime();
  static float timeScale();
  static void set_timeScale(float v);
  static int64_t frameCount();
  static int64_t fixedStepCount();
  static float realtimeSinceStartup();
  static bool inFixedTimeStep();
  static int targetFrameRate();
  static void set_targetFrameRate(int fps);
  static const IWallClock& clock();
  // Installs a clock (tests); nullptr restores the system clock.
  static void SetClock(std::shared_ptr<IWallClock> clock);
};

}  // namespace sky
