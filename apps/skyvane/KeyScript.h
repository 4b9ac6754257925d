// Timed key presses for demonstrations and screenshots: "d@2+1.5,escape@5" holds D from the second game
// second for one and a half seconds and taps Escape at the fifth. The presses go into SDL's own event queue,
// so the game reads them as it reads a person's.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace skyvane::window {

class KeyScript {
 public:
  struct Press {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    double at = 0.0;
    double hold = 0.05;
  };

  // Parses the text; false with a reason for the first bad item.
  bool Parse(std::string_view text, std::string& error);
  // Pushes the key events due by `now` (game seconds since the start) for the window.
  void Advance(double now, uint32_t windowId);
  bool empty() const { return presses_.empty(); }
  const std::vector<Press>& presses() const { return presses_; }

 private:
  struct Pending {
    SDL_Scancode key;
    double at;
    bool down;
  };
  std::vector<Press> presses_;
  std::vector<Pending> events_;
  size_t next_ = 0;
};

}  // namespace skyvane::window
