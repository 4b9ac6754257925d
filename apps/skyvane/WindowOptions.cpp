/*
 * Splits the command line between the game's own options and those of the window layer, and holds
 * the usage text for both. The parser makes one pass that checks and stores its own options and
 * collects the rest, hands that remainder to the window's parser, and only then checks
 * combinations, because those depend on values from both passes. The first failure ends parsing
 * with a message in the caller's error string.
 */
#include "apps/skyvane/WindowOptions.h"

#include "apps/skyvane/KeyScript.h"

#include <cstdlib>
#include <vector>

#include "game/bot/RaceRole.h"

namespace skyvane::window {

// The defaults quoted here are plain text, so a changed default, such as the warning log level in
// WindowOptions, has to be changed here too. The string is a literal: the caller must not free it.
const char* WindowUsage() {
  return "Usage: skyvane [options]\n"
         "Opens the game window and starts the first scene of the build (the loading screen, then the menu).\n"
         "\n"
         "  --scene NAME        scene to start in instead of the first one\n"
         "  --autoplay          the bot flies while you watch\n"
         "  --race URL          the room server the race uses (\"http://127.0.0.1:2567\")\n"
         "  --race-role ROLE    with --autoplay: the bot races instead, and host (creates a room), join (waits\n"
         "                      for a listed one) or any (joins one if listed, else creates)\n"
         "  --race-name NAME    the name a racing bot uses (its room is NAME's Room)\n"
         "  --shoot-when OBJECT[@SEC]  with --screenshot: shoot once the object named OBJECT has been shown for\n"
         "                      SEC seconds (default 0) instead of at a frame count\n"
         "  --width W           window width in pixels (default 1280)\n"
         "  --height H          window height in pixels (default 720)\n"
         "  --fullscreen        start in fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --vsync             wait for the display's refresh\n"
         "  --full-resolution   always draw the 3D view at the window's size (by default it is drawn smaller\n"
         "                      and stretched while frames run over the frame-rate cap's budget)\n"
         "  --fps N             frame-rate cap of a run (default 60; 0: no cap)\n"
         "  --screenshot FILE   write a PNG of frame N (see --frames) and quit\n"
         "  --frames N          the frame --screenshot takes (default 1)\n"
         "  --max-frames N      quit after N frames\n"
         "  --frame-time SEC    game seconds per frame instead of the clock's (repeatable sessions)\n"
         "  --keys LIST         timed presses, KEY@SECONDS[+HOLD] joined by commas (\"d@2+1.5,escape@5\")\n"
         "  --replay FILE       play a session the headless runner recorded (--record), to the same state hash,\n"
         "                      printed at its end; your own input and saved data stay out of it\n"
         "  --log-level LEVEL   debug, info, warning, error or off (default warning)\n"
         "  --help              this text\n"
         "\n"
         "Controls: WASD or the arrow keys steer (space counts as up), f fires the quantum pulse;\n"
         "Escape or P pauses and resumes; in menus the arrows and Tab move, Enter or Space press.\n"
         "A gamepad's left stick steers, A presses, B goes back and Start pauses.\n";
}

// Expects at least the program name in argv. The remainder list holds argv's own pointers, not
// copies, in their original order.
std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error) {
  WindowOptions o;
  // Our own options are taken out; what is left goes to the window's parser.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the current option and moves the loop index past it, so the value
    // is not read as an option itself. At the end of the line it fills the error and returns null,
    // which each caller turns into a failed parse.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      // Does not stop the loop, so a malformed option later on the line still fails the parse.
      o.help = true;
    } else if (a == "--scene") {
      const char* v = value("a scene name");
      if (!v) return std::nullopt;
      o.scene = v;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--log-level") {
      const char* v = value("a level");
      if (!v) return std::nullopt;
      if (!sky::ParseLogLevel(v, o.logLevel)) {
        error = "--log-level needs debug, info, warning, error or off";
        return std::nullopt;
      }
    } else if (a == "--keys") {
      const char* v = value("a list of KEY@SECONDS");
      if (!v) return std::nullopt;
      o.keys = v;
      // A trial run whose result is dropped: it reports a bad list before a window opens. The text
      // itself is kept, and WindowGame::Open parses it again into the script it plays.
      KeyScript check;
      std::string why;
      if (!check.Parse(o.keys, why)) {
        error = "--keys: " + why;
        return std::nullopt;
      }
    } else if (a == "--replay") {
      const char* v = value("a recording");
      if (!v) return std::nullopt;
      o.replayPath = v;
    } else if (a == "--race") {
      const char* v = value("the room server's address");
      if (!v) return std::nullopt;
      o.raceServer = v;
    } else if (a == "--race-role") {
      const char* v = value("host, join or any");
      if (!v) return std::nullopt;
      o.raceRole = v;
      // Only proves that the word is a known role; the text is what is stored, and it is parsed
      // again when the race director is set up.
      bot::RaceRole role;
      if (!bot::ParseRaceRole(o.raceRole, role)) {
        error = "--race-role needs host, join or any";
        return std::nullopt;
      }
    } else if (a == "--race-name") {
      const char* v = value("a name");
      if (!v) return std::nullopt;
      o.raceName = v;
    } else if (a == "--shoot-when") {
      const char* v = value("an object's name");
      if (!v) return std::nullopt;
      std::string spec = v;
      const size_t at = spec.rfind('@');
      if (at != std::string::npos) {
        char* end = nullptr;
        o.shootAfter = std::strtod(spec.c_str() + at + 1, &end);
        // The first test catches "Door@" with no number, the second "Door@2s" with trailing text.
        // The negated comparison also refuses NaN, for which a plain "less than zero" test would
        // be false.
        if (end == spec.c_str() + at + 1 || *end != '\0' || !(o.shootAfter >= 0.0)) {
          error = "--shoot-when needs OBJECT or OBJECT@SECONDS";
          return std::nullopt;
        }
        spec.resize(at);
      }
      o.shootWhen = spec;
    } else if (a == "--frame-time") {
      const char* v = value("seconds per frame");
      if (!v) return std::nullopt;
      char* end = nullptr;
      o.frameTime = std::strtod(v, &end);
      // Zero is refused here because a frameTime of 0 means that the option was not given and the
      // clock is followed; exactly 1 is accepted.
      if (end == v || *end != '\0' || !(o.frameTime > 0.0 && o.frameTime <= 1.0)) {
        error = "--frame-time needs seconds between 0 and 1";
        return std::nullopt;
      }
    } else {
      // Values of the window's options arrive here as well: "--width 1280" passes through in two
      // turns of the loop and stays in order for the next parser.
      rest.push_back(argv[i]);
    }
  }
  // Help wins over the window's options and the combination checks below, so neither can turn it
  // into an error.
  if (o.help) return o;
  // Has to run before the screenshot check below, which reads the path this call stores in o.app.
  if (!sky::AppConfig::ParseArgs(static_cast<int>(rest.size()), rest.data(), o.app, error)) return std::nullopt;
  // Checked after the loop, so the order of the options on the line makes no difference.
  if (!o.replayPath.empty() && (o.autoplay || !o.keys.empty() || !o.raceServer.empty() || o.frameTime > 0.0 ||
                                !o.scene.empty())) {
    error = "--replay plays the recorded session as it was: it takes no --autoplay, --keys, --race, --frame-time "
            "or --scene";
    return std::nullopt;
  }
  // Moves the path from the window's settings to the game's own. "--shoot-when Door@2 --screenshot
  // a.png" ends with shootWhen "Door", shootAfter 2, shootPath "a.png" and an empty
  // app.screenshotPath; WindowGame then asks for the shot itself.
  if (!o.shootWhen.empty()) {
    if (o.app.screenshotPath.empty()) {
      error = "--shoot-when needs --screenshot FILE";
      return std::nullopt;
    }
    // The shot waits for the object, not for a frame.
    o.shootPath = o.app.screenshotPath;
    o.app.screenshotPath.clear();
  }
  return o;
}

}  // namespace skyvane::window
