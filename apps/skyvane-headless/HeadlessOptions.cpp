/*
 * Turns the command line into one checked HeadlessOptions value, and carries the repeatable part
 * of a session into a recording and back. Parsing runs in two passes: a loop that checks each
 * option by itself, then tests of combinations, which need to know everything that was given. In
 * HeadlessOptions an empty string stands for "not given", so options where an empty value would
 * silently switch a feature off refuse it. For a replay, ApplyRecordedSession runs after parsing
 * and overwrites the parsed values, and FrameCount is to be asked only after that.
 */
#include "apps/skyvane-headless/HeadlessOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "game/bot/RaceRole.h"
#include "game/bot/RecordedSession.h"

namespace skyvane::headless {

namespace {
// Longer runs than this are a typo more often than a plan, and their frame count would overflow an int at
// small frame times.
constexpr double kMaxMinutes = 24.0 * 60.0;
// A race session ends when its races are done; this bounds one whose opponent never comes.
constexpr double kDefaultRaceMinutes = 10.0;
}  // namespace

const char* HeadlessUsage() {
  return "Usage: skyvane-headless [options]\n"
         "Runs the game without a window for a fixed number of frames and prints a JSON summary as the last\n"
         "line of standard output: what the game did and a hash of its final state, equal for equal runs. The\n"
         "line before it holds the wall-clock figures ({\"timing\": ...}).\n"
         "\n"
         "  --scene NAME        scene to load (default: the first scene of the build)\n"
         "  --frames N          frames to run (default 600)\n"
         "  --minutes M         game minutes to run instead of a number of frames\n"
         "  --frame-time SEC    seconds per frame (default 0.0166667)\n"
         "  --seed N            seed of the engine's random generator (default 1)\n"
         "  --autoplay          the bot plays: it steers past obstacles, takes coins and power-ups, plays again\n"
         "                      after each death, and the summary reports the runs\n"
         "  --skip-tutorial     mark the tutorial as seen before the run starts\n"
         "  --record FILE       keep the session's input in FILE (seed, frame time and input per frame)\n"
         "  --replay FILE       play a recorded session's input again, with its seed, frame time and length; the\n"
         "                      state hash comes out as the recorded session's\n"
         "  --data-dir DIR      folder for saved data (default: $SKYVANE_DATA_DIR, else a fresh folder removed\n"
         "                      at exit)\n"
         "  --log-level LEVEL   debug, info, warning, error or off (default warning)\n"
         "  --content DIR       extra content folder searched first (may be repeated)\n"
         "  --race URL          race against another player on the room server at URL (\"http://127.0.0.1:2567\"):\n"
         "                      the bot picks a race in the room browser, flies it and punches; frames follow\n"
         "                      the clock, and the runner ends after the races (default: 10 minutes at most)\n"
         "  --race-role ROLE    host (create a room), join (wait for a listed room) or any (default)\n"
         "  --races N           races before the runner ends (default 1; 0: until the time is up)\n"
         "  --race-name NAME    the name the bot races under (its room is NAME's Room)\n"
         "  --race-record FILE  write the whole race record there as JSON (environments, spawns, bar, places)\n"
         "  --help              this text\n";
}

namespace {
// Accepts the text only if the number uses all of it, so "600x" fails. `out` may be overwritten
// even on failure, so callers drop the whole result then.
template <class T>
bool ParseNumber(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  if constexpr (std::is_floating_point_v<T>) {
    char* stop = nullptr;
    out = static_cast<T>(std::strtod(text, &stop));
    // strtod stops at the start of an empty text, which is also its end, so emptiness needs its
    // own test. isfinite refuses "inf", "nan" and values too large for the type.
    return stop == end && end != text && std::isfinite(out);
  } else {
    // from_chars takes no leading space or plus sign, and no minus for an unsigned type.
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
  }
}
}  // namespace

// Minutes win over frames whenever they are above 0, which is why code that sets `frames` must
// also clear `minutes`.
int HeadlessOptions::FrameCount() const {
  if (minutes <= 0.0) return frames;
  // Rounds up so the run covers at least the time asked for: 0.01 minutes at 0.25 s is 2.4 frames,
  // so 3. The small subtraction keeps a quotient that lands a hair above a whole number from
  // costing an extra frame: 0.5 minutes at 0.02 s stays 1500.
  const double count = std::ceil(minutes * 60.0 / frameTime - 1e-9);
  // Frame time has no lower limit but 0, so the count can still pass the int range: 1440 minutes
  // at 0.000001 s would be 86.4 billion frames. Converting that to int would be undefined, hence
  // the cap.
  return count >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                       : static_cast<int>(count);
}

// `error` must come in empty: several branches write their own message only if value() has not
// already left one. A repeated option overwrites its earlier value, except --content, which adds
// to the list.
std::optional<HeadlessOptions> ParseHeadlessOptions(int argc, char** argv, std::string& error) {
  HeadlessOptions o;
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves `i` past it, so the loop does not read it as an option. It
    // is taken whatever it looks like: in "--scene --autoplay" the scene is named "--autoplay".
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    // Parsing goes on after --help, so a bad option later on the line still ends in an error and
    // not in the help text.
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--scene") {
      const char* v = value("a scene name");
      if (!v) return std::nullopt;
      o.scene = v;
    } else if (a == "--frames") {
      const char* v = value("a number of frames");
      if (!v || !ParseNumber(v, o.frames) || o.frames < 1) {
        if (error.empty()) error = "--frames needs a positive whole number";
        return std::nullopt;
      }
      framesGiven = true;
    } else if (a == "--minutes") {
      const char* v = value("a number of minutes");
      if (!v || !ParseNumber(v, o.minutes) || !(o.minutes > 0 && o.minutes <= kMaxMinutes)) {
        if (error.empty()) error = "--minutes needs a number of minutes above 0 and at most 1440";
        return std::nullopt;
      }
    } else if (a == "--frame-time") {
      const char* v = value("seconds per frame");
      if (!v || !ParseNumber(v, o.frameTime) || !(o.frameTime > 0 && o.frameTime <= 1)) {
        if (error.empty()) error = "--frame-time needs seconds between 0 and 1";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      const char* v = value("a seed");
      // The seed is an unsigned 32-bit number: -1 and 4294967296 are both refused.
      if (!v || !ParseNumber(v, o.seed)) {
        if (error.empty()) error = "--seed needs a whole number";
        return std::nullopt;
      }
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--skip-tutorial") {
      o.skipTutorial = true;
    } else if (a == "--data-dir") {
      const char* v = value("a folder");
      if (!v) return std::nullopt;
      // An empty dataDir means "not given" to ChooseDataDir, so accepting one here would quietly
      // use the environment's folder instead.
      if (*v == '\0') {
        error = "--data-dir needs a folder";
        return std::nullopt;
      }
      o.dataDir = v;
    } else if (a == "--record" || a == "--replay") {
      const char* v = value("a file");
      if (!v) return std::nullopt;
      if (*v == '\0') {
        error = a + " needs a file";
        return std::nullopt;
      }
      (a == "--record" ? o.recordPath : o.replayPath) = v;
    } else if (a == "--log-level") {
      const char* v = value("a level");
      if (!v || !sky::ParseLogLevel(v, o.logLevel)) {
        if (error.empty()) error = "--log-level needs debug, info, warning, error or off";
        return std::nullopt;
      }
    } else if (a == "--content") {
      const char* v = value("a folder");
      if (!v) return std::nullopt;
      o.contentRoots.push_back(v);
    } else if (a == "--race") {
      const char* v = value("the room server's address");
      if (!v) return std::nullopt;
      // This also refuses an empty address, which race() would read as no race at all.
      if (std::strncmp(v, "http://", 7) != 0 && std::strncmp(v, "https://", 8) != 0) {
        error = "--race needs the room server's address, as http://HOST:PORT";
        return std::nullopt;
      }
      o.raceServer = v;
    } else if (a == "--race-role") {
      const char* v = value("host, join or any");
      if (!v) return std::nullopt;
      o.raceRole = v;
      bot::RaceRole role;
      // The parsed role is only a check; the text is what is kept, and the runner parses it again
      // when it sets up the race.
      if (!bot::ParseRaceRole(o.raceRole, role)) {
        error = "--race-role needs host, join or any";
        return std::nullopt;
      }
    } else if (a == "--races") {
      const char* v = value("a number of races");
      if (!v || !ParseNumber(v, o.races) || o.races < 0) {
        if (error.empty()) error = "--races needs a whole number from 0";
        return std::nullopt;
      }
    } else if (a == "--race-name") {
      const char* v = value("a name");
      if (!v) return std::nullopt;
      o.raceName = v;
    } else if (a == "--race-record") {
      const char* v = value("a file");
      if (!v) return std::nullopt;
      o.raceRecord = v;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // Seed, frame time and scene are not refused beside --replay, but the recording's values replace
  // them.
  if (!o.replayPath.empty() && (o.autoplay || o.race() || framesGiven || o.minutes > 0.0)) {
    error = "--replay plays the recorded input for the recorded length: give no bot and no length with it";
    return std::nullopt;
  }
  if (!o.recordPath.empty() && o.race()) {
    // A race's frames follow the clock and its opponent is another program: it would not play the same again.
    error = "--record keeps a session that plays the same again; a race does not";
    return std::nullopt;
  }
  // The framesGiven test matters: without it, --race with --frames 500 would gain 10 minutes here
  // and then be refused below for setting both lengths.
  if (o.race() && !framesGiven && o.minutes <= 0.0) o.minutes = kDefaultRaceMinutes;
  if (framesGiven && o.minutes > 0.0) {
    error = "--frames and --minutes both set the length of the run: give one of them";
    return std::nullopt;
  }
  return o;
}

// `framesRun` is the number of frames really run, not the number asked for, so a session that quit
// early replays at its true length.
sky::Json RecordedSession(const HeadlessOptions& options, int64_t framesRun) {
  bot::RecordedSession s;
  s.scene = options.scene;
  s.seed = options.seed;
  s.frameTime = options.frameTime;
  s.frames = static_cast<int>(framesRun);
  s.skipTutorial = options.skipTutorial;
  s.autoplay = options.autoplay;
  return s.ToJson();
}

// `options` is untouched unless the whole session could be read. The bot flag is not copied: the
// recorded input takes the bot's place, and the runner reads the flag from the recording itself.
bool ApplyRecordedSession(HeadlessOptions& options, const sky::Json& session, std::string& error) {
  const std::optional<bot::RecordedSession> s = bot::RecordedSession::FromJson(session, error);
  if (!s) return false;
  options.scene = s->scene;
  options.seed = s->seed;
  options.frameTime = s->frameTime;
  options.frames = s->frames;
  // FrameCount would otherwise prefer the minutes to the recorded frame count.
  options.minutes = 0.0;
  options.skipTutorial = s->skipTutorial;
  return true;
}

// An environment variable set to an empty text counts the same as an unset one: both give an empty
// result, which makes the caller create a scratch folder.
std::string ChooseDataDir(const HeadlessOptions& options, const char* environmentValue) {
  if (!options.dataDir.empty()) return options.dataDir;
  return environmentValue != nullptr ? environmentValue : "";
}

}  // namespace skyvane::headless
