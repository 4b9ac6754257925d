/*
 * Turns a typed list of timed key presses into SDL key events pushed at the right game time. Parse
 * splits each press into a down and an up event and sorts them by time; Advance then walks that
 * list with a cursor that only moves forward. Parse has to succeed before Advance is called, and
 * calling it again starts a new script from the beginning.
 */
#include "apps/skyvane/KeyScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace skyvane::window {

namespace {
// The copy gives strtod the terminating null that a string_view lacks. The whole text must be
// consumed, so "2s" is refused, as are negative, infinite and NaN values.
bool ParseSeconds(std::string_view text, double& out) {
  const std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out) && out >= 0.0;
}
}  // namespace

bool KeyScript::Parse(std::string_view text, std::string& error) {
  presses_.clear();
  events_.clear();
  next_ = 0;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t at = item.find('@');
    if (at == std::string_view::npos) {
      error = "'" + std::string(item) + "' needs KEY@SECONDS";
      return false;
    }
    Press p;
    const std::string name(item.substr(0, at));
    p.key = SDL_GetScancodeFromName(name.c_str());
    if (p.key == SDL_SCANCODE_UNKNOWN) {
      error = "'" + name + "' is not a key name";
      return false;
    }
    std::string_view when = item.substr(at + 1);
    const size_t plus = when.find('+');
    // Without a '+' the press keeps its default hold of 0.05 seconds.
    if (plus != std::string_view::npos && !ParseSeconds(when.substr(plus + 1), p.hold)) {
      error = "'" + std::string(item) + "' has no hold time after '+'";
      return false;
    }
    if (!ParseSeconds(when.substr(0, plus), p.at)) {
      error = "'" + std::string(item) + "' has no time after '@'";
      return false;
    }
    presses_.push_back(p);
    events_.push_back({p.key, p.at, true});
    events_.push_back({p.key, p.at + p.hold, false});
  }
  // Holds can overlap: "d@2+3,escape@4" is listed as 2, 5, 4, 4.05 and must play as 2, 4, 4.05, 5.
  // The stable sort keeps a press with no hold down before up.
  std::stable_sort(events_.begin(), events_.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
  return true;
}

void KeyScript::Advance(double now, uint32_t windowId) {
  // A long frame pushes every event that fell due in it, in order.
  for (; next_ < events_.size() && events_[next_].at <= now; ++next_) {
    SDL_Event e{};
    e.type = events_[next_].down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId;
    e.key.state = events_[next_].down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = events_[next_].key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(events_[next_].key);
    SDL_PushEvent(&e);
  }
}

}  // namespace skyvane::window
