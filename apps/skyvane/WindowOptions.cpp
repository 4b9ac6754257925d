#include "apps/skyvane/WindowOptions.h"

#include "apps/skyvane/KeyScript.h"

#include <cstdlib>
#include <vector>

namespace skyvane::window {

const char* WindowUsage() {
  return "Usage: skyvane [options]\n"
         "Opens the game window and starts the first scene of the build (the loading screen, then the menu).\n"
         "\n"
         "  --scene NAME        scene to start in instead of the first one\n"
         "  --autoplay          the bot flies while you watch\n"
         "  --width W           window width in pixels (default 1280)\n"
         "  --height H          window height in pixels (default 720)\n"
         "  --fullscreen        start in fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --vsync             wait for the display's refresh\n"
         "  --fps N             frame-rate cap of a run (default 60; 0: no cap)\n"
         "  --screenshot FILE   write a PNG of frame N (see --frames) and quit\n"
         "  --frames N          the frame --screenshot takes (default 1)\n"
         "  --max-frames N      quit after N frames\n"
         "  --frame-time SEC    game seconds per frame instead of the clock's (repeatable sessions)\n"
         "  --keys LIST         timed presses, KEY@SECONDS[+HOLD] joined by commas (\"d@2+1.5,escape@5\")\n"
         "  --log-level LEVEL   debug, info, warning, error or off (default warning)\n"
         "  --help              this text\n"
         "\n"
         "Controls: WASD or the arrow keys steer (space counts as up), f fires the quantum pulse;\n"
         "Escape or P pauses and resumes; in menus the arrows and Tab move, Enter or Space press.\n"
         "A gamepad's left stick steers, A presses, B goes back and Start pauses.\n";
}

std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error) {
  WindowOptions o;
  // Our own options are taken out; what is left goes to the window's parser.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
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
      KeyScript check;
      std::string why;
      if (!check.Parse(o.keys, why)) {
        error = "--keys: " + why;
        return std::nullopt;
      }
    } else if (a == "--frame-time") {
      const char* v = value("seconds per frame");
      if (!v) return std::nullopt;
      char* end = nullptr;
      o.frameTime = std::strtod(v, &end);
      if (end == v || *end != '\0' || !(o.frameTime > 0.0 && o.frameTime <= 1.0)) {
        error = "--frame-time needs seconds between 0 and 1";
        return std::nullopt;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (o.help) return o;
  if (!sky::AppConfig::ParseArgs(static_cast<int>(rest.size()), rest.data(), o.app, error)) return std::nullopt;
  return o;
}

}  // namespace skyvane::window
