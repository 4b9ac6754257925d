// The game in its window: the SDL window and GL renderer, the engine with sound and the real input devices,
// the first scene of the build (or the one asked for), the pause when the window loses focus, and the bot when
// it is asked to fly. main() runs it to the end; tests drive it frame by frame with real SDL events.
#pragma once

#include <memory>

#include "apps/skyvane/KeyScript.h"
#include "apps/skyvane/WindowReplay.h"
#include "apps/skyvane/WindowOptions.h"
#include "platform/app/App.h"
#include "platform/core/Core.h"

namespace sky {
class SdlInputBackend;
}

namespace skyvane::window {

class WindowGame {
 public:
  WindowGame();
  ~WindowGame();
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  // Opens the window and starts the first scene; false (logged) when the window cannot open.
  bool Open(const WindowOptions& options);
  // One frame: events, the engine's step, drawing and pacing. False once the game should stop.
  bool Frame();
  // Frames until quit; the process exit code.
  int Run();
  // Ends the engine, syncs saved data and closes the sound device and the window (also done on destruction).
  void Close();

  // A single-player run is under way (not paused, not over): frames are paced for flying.
  static bool InRun();
  // The frame rate the loop keeps this frame: the game's own outside menus, the menus' lower one in them.
  int FrameRateCap() const;
  static constexpr int kMenuFrameRate = 30;

  sky::App& app() { return app_; }
  sky::Engine& engine() { return *engine_; }
  sky::SdlInputBackend& input() { return *input_; }
  // Playing a recording (--replay): null otherwise.
  const WindowReplay* replay() const { return replay_.get(); }

 private:
  void WatchForShot();
  // The replay's end: its summary on stdout, then the window closes.
  void FinishReplay();

  sky::App app_;
  std::unique_ptr<sky::Engine> engine_;
  std::unique_ptr<sky::SdlInputBackend> input_;
  KeyScript keys_;
  std::unique_ptr<WindowReplay> replay_;
  bool backgrounded_ = false;
  // Seconds the next step plays: a fixed frame time is kept in double, as the headless runner steps it, so a
  // session repeats frame for frame.
  double dt_ = 0.0;
  double fixedFrameTime_ = 0.0;
  int requestedFps_ = 60;
  int menuFps_ = kMenuFrameRate;
  bool open_ = false;
  // --shoot-when: the object whose showing takes the screenshot, how long it must have been shown, and where.
  std::string shootWhen_;
  double shootAfter_ = 0.0;
  std::string shootPath_;
  double shownSince_ = -1.0;
};

}  // namespace skyvane::window
