// Command-line options of the headless runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Log.h"

namespace skyvane::headless {

struct HeadlessOptions {
  std::string scene;  // empty: build index 0
  int frames = 600;
  double frameTime = 1.0 / 60.0;
  // Game time to run, in minutes; 0 when the run is given in frames.
  double minutes = 0.0;
  uint32_t seed = 1;
  sky::LogLevel logLevel = sky::LogLevel::Warning;
  std::vector<std::string> contentRoots;
  // The bot plays: it steers through the input, restarts after each death and the summary tells how it went.
  bool autoplay = false;
  // The stored tutorial flag is set before the run, so the first run is normal play.
  bool skipTutorial = false;
  // Where saved data lives, as given by --data-dir; see ChooseDataDir for the default.
  std::string dataDir;
  // Keep the session's input (and its seed, frame time and length) in this file at the end.
  std::string recordPath;
  // Play the input of a recording instead of a bot, with the recording's seed, frame time and length.
  std::string replayPath;
  bool help = false;

  // ---- the race (--race) ----
  // The room server's address; set, the bot races through the menu and the room browser, frames follow the
  // clock (the race runs on the network clock) and the summary tells how each race went.
  std::string raceServer;
  // "host" creates a room, "join" waits for a listed one, "any" joins one if listed soon and creates otherwise.
  std::string raceRole = "any";
  // Races to finish before the runner ends; 0: as many as the time allows.
  int races = 1;
  std::string raceName;
  // Where the whole race record goes (with both avatars' places frame by frame), as JSON.
  std::string raceRecord;
  bool race() const { return !raceServer.empty(); }

  // Frames to run: the minutes at the frame time when given, otherwise `frames`.
  int FrameCount() const;
};

// Parses argv; on a bad option returns nullopt and fills `error`.
std::optional<HeadlessOptions> ParseHeadlessOptions(int argc, char** argv, std::string& error);
const char* HeadlessUsage();
// The folder for this run's saved data: --data-dir, else $SKYVANE_DATA_DIR (`environmentValue`, may be null),
// where the README says saved data lives; empty when neither is given: then a fresh folder for this run, removed
// at exit, so a seed always replays the same way (a stored tutorial flag or save from an earlier run would change
// the first run).
std::string ChooseDataDir(const HeadlessOptions& options, const char* environmentValue);

// What a recording keeps of the session besides its input: scene, seed, frame time, frames run, tutorial flag,
// and whether the bot played (its recorder then watches the replay too, so the summary compares).
sky::Json RecordedSession(const HeadlessOptions& options, int64_t framesRun);
// Takes those back into `options` for a replay; false (with `error`) when one is missing or out of range.
bool ApplyRecordedSession(HeadlessOptions& options, const sky::Json& session, std::string& error);

}  // namespace skyvane::headless
