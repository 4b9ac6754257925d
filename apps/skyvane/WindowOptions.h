// Command-line options of the window app: its own (scene, autoplay, log level, help) and the window's
// (size, fullscreen, frame rate, screenshot), with one usage text for both.
#pragma once

#include <optional>
#include <string>

#include "platform/app/App.h"
#include "platform/core/Log.h"

namespace skyvane::window {

struct WindowOptions {
  std::string scene;  // empty: the first scene of the build
  bool autoplay = false;
  // What a player sees in the terminal by default: warnings and errors, not the game's chatter.
  sky::LogLevel logLevel = sky::LogLevel::Warning;
  // Seconds of game time per frame; 0 follows the clock. A fixed step makes a scripted session repeat.
  double frameTime = 0.0;
  // Timed key presses (see KeyScript.h); empty: none.
  std::string keys;
  // The room server of the race (empty: the "Realtime Settings" asset's, or SKYVANE_ROOM_SERVER_URL).
  std::string raceServer;
  // With --autoplay and a room server, the bot races instead of playing alone: "host", "join" or "any".
  std::string raceRole;
  std::string raceName;
  // With --screenshot: the shot is taken once the object of this name has been shown for `shootAfter`
  // seconds, not at a frame count (--max-frames still ends a session whose object never shows).
  std::string shootWhen;
  double shootAfter = 0.0;
  std::string shootPath;
  // A recording of the headless runner's to play in the window (see WindowReplay.h); empty: none.
  std::string replayPath;
  bool help = false;
  sky::AppConfig app;
};

// Parses argv; on a bad option returns nullopt and fills `error`.
std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error);
const char* WindowUsage();

}  // namespace skyvane::window
