// Drives the window game as a person at the keyboard and mouse would: SDL key and mouse events pushed into
// SDL's own queue (the app reads them like any other), one frame at a time with a fixed game step, and waits
// that stop by themselves after a number of game seconds.
#pragma once

#include <SDL.h>

#include <functional>

#include "apps/skyvane/WindowGame.h"
#include "platform/core/Core.h"

namespace skyvane::test {

class WindowDriver {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  explicit WindowDriver(window::WindowGame& game) : game_(game) {}

  // Game seconds since the driver began stepping.
  double now() const { return frames_ * kFrame; }
  int64_t frames() const { return frames_; }

  // One frame; `each` (when set) runs after every frame the driver steps.
  bool Frame() {
    const bool on = game_.Frame();
    ++frames_;
    if (each) each();
    return on;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
  // Steps until `done` holds or `seconds` of game time have passed; whether it held.
  bool Until(const std::function<bool()>& done, double seconds) {
    const double end = now() + seconds;
    while (now() < end) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(game_.app().window());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }
  // The window gains or loses the keyboard focus, as when the player switches to another program and back.
  void Focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(game_.app().window());
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
  }
  // Down and up within the same frame, the way a quick tap on a fast keyboard reaches the game.
  void Tap(SDL_Scancode code) {
    Key(code, true);
    Key(code, false);
    Frame();
  }
  // Holds a key for `seconds` of game time.
  void Hold(SDL_Scancode code, double seconds) {
    Key(code, true);
    Seconds(seconds);
    Key(code, false);
  }

  // A click at a pixel of the drawable (origin bottom-left, as the game's screen coordinates); press and
  // release in one frame unless `holdFrames` says otherwise.
  void Click(float x, float y, int holdFrames = 0) {
    SDL_Window* w = game_.app().window();
    int ww = 1, wh = 1;
    SDL_GetWindowSize(w, &ww, &wh);
    const float sx = static_cast<float>(ww) / static_cast<float>(std::max(game_.app().drawableWidth(), 1));
    const float sy = static_cast<float>(wh) / static_cast<float>(std::max(game_.app().drawableHeight(), 1));
    const int px = static_cast<int>(x * sx);
    const int py = static_cast<int>((static_cast<float>(game_.app().drawableHeight()) - y) * sy);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = SDL_GetWindowID(w);
    move.motion.x = px;
    move.motion.y = py;
    SDL_PushEvent(&move);
    auto button = [&](bool down) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = SDL_GetWindowID(w);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = px;
      e.button.y = py;
      SDL_PushEvent(&e);
    };
    button(true);
    if (holdFrames > 0) Frames(holdFrames);
    button(false);
    Frame();
  }

  std::function<void()> each;

 private:
  window::WindowGame& game_;
  int64_t frames_ = 0;
};

}  // namespace skyvane::test
