// The built runner playing the real game with the bot: its summary is one JSON object on the last line of
// standard output, with every figure the autoplay report promises, and the same seed gives the same summary.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

// The status is the raw value from pclose, a wait status rather than an exit code: 0 means the
// program exited normally with 0, while exit code 1 reads as 256 on Linux. It stays -1 when the
// pipe could not be opened, so a check for 0 fails then too.
struct Output {
  int status = -1;
  std::string text;
};

// Content the runner downloads is cached in a folder of this test's own, never in the user's cache.
struct CacheFolder {
  // The process id keeps test processes running at the same time out of each other's folder. Only
  // the name is made here; nothing in this struct creates the folder.
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("skyvane-bot-cache-" + std::to_string(getpid()));
  // The error_code form is needed because an exception leaving a destructor would end the process.
  // A folder that was never created is not an error here.
  ~CacheFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Runs the headless program through the shell and collects its standard output. The arguments are
// pasted into the command as they are, so callers must quote paths themselves. The extra
// environment follows env's -u option, which lets a test set SKYVANE_DATA_DIR again for one run.
Output RunHeadless(const std::string& args, const std::string& environment = "") {
  // One cache for the whole test process: made on the first call, shared by later runs and removed
  // when the process exits.
  static const CacheFolder cache;
  Output out;
  // Saved data stays in a fresh folder of each run's own (the runner's default), not the suite's shared one.
  const std::string command = "env -u SKYVANE_DATA_DIR " + environment + " XDG_CACHE_HOME=\"" + cache.path.string() +
                              "\" \"" + SKYVANE_HEADLESS_EXE + "\" " + args + " 2>/dev/null";
  // Standard error is discarded by the command, so the text holds only what a script reading the
  // summary would see.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  // Reads until the end of the stream before closing. Closing early could kill a program that is
  // still writing.
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.text.append(buffer.data(), n);
  // pclose waits for the program to end, so files it wrote are complete when this function
  // returns.
  out.status = pclose(pipe);
  return out;
}

// The window app on SDL's offscreen driver, with no sound device and an uncapped loop.
Output RunWindow(const std::string& args) {
  // In a build without the window app this goes back untouched, with status -1 and no text.
  Output out;
#ifndef SKYVANE_WINDOW_EXE
  (void)args;
  return out;
#else
  const std::string command = std::string("env -u SKYVANE_DATA_DIR SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"") +
                              SKYVANE_WINDOW_EXE + "\" --fps 0 " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.text.append(buffer.data(), n);
  out.status = pclose(pipe);
  return out;
#endif
}

// The line `fromEnd` lines before the last one (0: the last), parsed as JSON.
nlohmann::json LineFromEnd(const std::string& text, int fromEnd) {
  // Trailing newlines go first, or the last line would come out empty. For "a\nb\n" the text
  // becomes "a\nb": 0 gives "b" and 1 gives "a".
  std::string s = text;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  // Each pass cuts off the last line together with the newline before it, leaving the line above
  // as the new last one.
  for (; fromEnd > 0; --fromEnd) {
    const size_t start = s.rfind('\n');
    // Fewer lines than asked for gives a null value, which fails the callers' is_object checks.
    if (start == std::string::npos) return nlohmann::json();
    s.erase(start);
  }
  const size_t start = s.rfind('\n');
  // With exceptions turned off, text that is not JSON gives a discarded value instead of a throw.
  // It is not an object either, so empty or broken output ends in a failed check.
  return nlohmann::json::parse(start == std::string::npos ? s : s.substr(start + 1), nullptr, false);
}

nlohmann::json LastLine(const std::string& text) { return LineFromEnd(text, 0); }

// An empty object passes, but a kind that is listed must have happened at least once: zero entries
// are to be left out. The ASSERT leaves only this helper, so the calling test carries on with its
// other checks.
void ExpectCounts(const nlohmann::json& counts, const char* what) {
  ASSERT_TRUE(counts.is_object()) << what;
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    EXPECT_TRUE(it.value().is_number_integer()) << what << " " << it.key();
    EXPECT_GT(it.value().get<int>(), 0) << what << " " << it.key();
  }
}

TEST(AutoplaySummary, IsOneJsonObjectWithEveryFigureOnTheLastLine) {
  const Output run = RunHeadless("--autoplay --seed 7 --minutes 0.4 --skip-tutorial");
  ASSERT_EQ(run.status, 0) << run.text;
  const nlohmann::json s = LastLine(run.text);
  ASSERT_TRUE(s.is_object()) << run.text;

  // The fallbacks here differ from the expected values, so a missing key fails the check too.
  EXPECT_EQ(s.value("frames", -1), 1440) << "0.4 minutes at 60 frames a second";
  EXPECT_EQ(s.value("seed", 0), 7);
  EXPECT_EQ(s.value("autoplay", false), true);
  EXPECT_TRUE(s["startPath"] == "menu" || s["startPath"] == "direct") << s["startPath"];
  for (const char* number : {"distance", "score", "finalScore", "coins"}) {
    ASSERT_TRUE(s[number].is_number()) << number;
    EXPECT_GE(s[number].get<double>(), 0.0) << number;
  }
  for (const char* whole : {"deaths", "restarts", "shots", "errorLines", "environmentsEntered", "distinctEnvironments",
                            "environmentsInFirstMinute"}) {
    ASSERT_TRUE(s[whole].is_number_integer()) << whole;
    EXPECT_GE(s[whole].get<int>(), 0) << whole;
  }
  ASSERT_TRUE(s["stateHash"].is_string());
  EXPECT_EQ(s["stateHash"].get<std::string>().size(), 16u);
  // The value returned is a temporary that can be changed, so subscripting it is fine even when it
  // is null: the result is null and the next check fails.
  const nlohmann::json timing = LineFromEnd(run.text, 1)["timing"];
  ASSERT_TRUE(timing.is_object()) << "the wall-clock figures come on the line before the summary";
  for (const char* number : {"frameCostMedianUs", "frameCostP99Us", "frameCostMaxUs", "wallSeconds", "realTimeFactor"}) {
    ASSERT_TRUE(timing[number].is_number()) << number;
    EXPECT_GT(timing[number].get<double>(), 0.0) << number;
  }
  EXPECT_LE(timing["frameCostMedianUs"].get<double>(), timing["frameCostP99Us"].get<double>());
  EXPECT_LE(timing["frameCostP99Us"].get<double>(), timing["frameCostMaxUs"].get<double>());
  // Measured costs differ from run to run. In the summary they would break the same-seed test,
  // which compares whole objects.
  for (const char* key : {"frameCostMedianUs", "frameCostP99Us"}) EXPECT_FALSE(s.contains(key)) << key;
  ExpectCounts(s["powerups"], "powerups");
  ExpectCounts(s["obstacles"], "obstacles");
  ExpectCounts(s["hits"], "hits");
  ExpectCounts(s["obstacleKindsOffered"], "obstacleKindsOffered");
  ExpectCounts(s["powerupKindsOffered"], "powerupKindsOffered");
  ASSERT_TRUE(s["firstErrors"].is_array());
  // The list may stop short of the count, but it can't hold more errors than were counted.
  EXPECT_LE(s["firstErrors"].size(), static_cast<size_t>(s["errorLines"].get<int>()));

  ASSERT_TRUE(s["environments"].is_array());
  EXPECT_EQ(s["environments"].size(), static_cast<size_t>(s["environmentsEntered"].get<int>()));
  for (const auto& visit : s["environments"]) {
    EXPECT_TRUE(visit["name"].is_string());
    EXPECT_TRUE(visit["run"].is_number_integer());
    EXPECT_TRUE(visit["at"].is_number());
  }
  ASSERT_TRUE(s["runs"].is_array());
  // Both totals are built again from the runs and held against the summary's own figures.
  int died = 0;
  double distance = 0.0;
  for (const auto& r : s["runs"]) {
    for (const char* key : {"seconds", "distance", "score", "coins", "finalScore", "healthLost"}) {
      EXPECT_TRUE(r[key].is_number()) << key;
    }
    died += r["died"].get<bool>() ? 1 : 0;
    distance += r["distance"].get<double>();
  }
  EXPECT_EQ(died, s["deaths"].get<int>()) << "the deaths are the runs that ended in one";
  // The tolerance leaves room for rounding when the distances are added.
  EXPECT_NEAR(distance, s["distance"].get<double>(), 1e-3) << "the distance is the runs' distances added up";
}

TEST(AutoplaySummary, TheSameSeedPlaysTheSameSession) {
  // Two separate processes, so nothing can carry over in memory from the first session to the
  // second.
  const Output first = RunHeadless("--autoplay --seed 11 --minutes 0.4 --skip-tutorial");
  const Output second = RunHeadless("--autoplay --seed 11 --minutes 0.4 --skip-tutorial");
  const nlohmann::json a = LastLine(first.text);
  const nlohmann::json b = LastLine(second.text);
  ASSERT_TRUE(a.is_object() && b.is_object());
  // Whole: the state hash covers the world the counts leave out, and wall-clock figures are not in it.
  EXPECT_EQ(a, b);
  // Without this, a hash that never changed would pass the comparison above.
  EXPECT_NE(a["stateHash"],
            LastLine(RunHeadless("--autoplay --seed 12 --minutes 0.4 --skip-tutorial").text)["stateHash"])
      << "another seed flies another session";
}

// The distance score starts when the tutorial ends, so the tutorial's stretch is the gap between the metres
// flown and the score of a first run.
TEST(AutoplaySummary, SkippingTheTutorialScoresFromTheFirstMetre) {
  // Metres flown minus score for the first run: 400 m flown with a score of 340 gives 60. The
  // tests in the condition run in order, so the run is looked at only once the summary is known to
  // be an object with runs in it. -1 marks a session where no run started, which the ASSERTs below
  // catch.
  auto gap = [](const std::string& args) {
    const nlohmann::json s = LastLine(RunHeadless(args).text);
    if (!s.is_object() || s["runs"].empty() || !s["runs"][0]["started"].get<bool>()) return -1.0;
    return s["runs"][0]["distance"].get<double>() - s["runs"][0]["score"].get<double>();
  };
  // 0.75 minutes is 45 seconds of game time, which has to be enough for the taught run to finish
  // the tutorial and start scoring.
  const double skipped = gap("--autoplay --seed 5 --minutes 0.75 --skip-tutorial");
  const double taught = gap("--autoplay --seed 5 --minutes 0.75");
  ASSERT_GE(skipped, 0.0) << "no run started";
  ASSERT_GE(taught, 0.0) << "no run started";
  EXPECT_LT(skipped, 5.0);
  EXPECT_GT(taught, 30.0) << "the bot should have flown the tutorial through to its end";
}

TEST(AutoplaySummary, SavedDataGoesToTheDataFolderTheEnvironmentNames) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("skyvane-bot-data-" + std::to_string(getpid()));
  // Clears what an earlier process with the same id may have left, so a store found afterwards
  // comes from this run.
  std::filesystem::remove_all(data);
  // No bot is needed: the store must exist after 30 frames of an ordinary run.
  const Output run = RunHeadless("--frames 30 --skip-tutorial", "SKYVANE_DATA_DIR=\"" + data.string() + "\"");
  EXPECT_EQ(run.status, 0) << run.text;
  EXPECT_TRUE(std::filesystem::exists(data / "prefs.db")) << "the store is kept where the README says";
  std::filesystem::remove_all(data);
}

TEST(AutoplaySummary, ABadCommandLineGivesNoSummary) {
  // Zero minutes is refused while the options are read. The reason must not go to standard output,
  // where a script would take it for a summary.
  const Output run = RunHeadless("--autoplay --minutes 0");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(run.text.empty()) << run.text;
}

TEST(AutoplaySummary, ARecordedTwoMinuteSessionReplaysToTheSameState) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("skyvane-replay-" + std::to_string(getpid()) + ".json");
  const Output played = RunHeadless("--autoplay --seed 9 --minutes 2 --skip-tutorial --record \"" + file.string() + "\"");
  ASSERT_EQ(played.status, 0) << played.text;
  // Neither seed nor length is given here. The replay must take both from the recording, which the
  // comparison of frames and seed below confirms.
  const Output replayed = RunHeadless("--replay \"" + file.string() + "\"");
  ASSERT_EQ(replayed.status, 0) << replayed.text;
  const nlohmann::json a = LastLine(played.text);
  const nlohmann::json b = LastLine(replayed.text);
  ASSERT_TRUE(a.is_object() && b.is_object());
  EXPECT_EQ(b.value("replay", false), true);
  EXPECT_GT(a["distance"].get<double>(), 500.0) << "the bot flew a real session";
  // Chosen keys instead of whole objects, because the replay's summary also marks itself as a
  // replay.
  for (const char* key : {"stateHash", "frames", "seed", "distance", "coins", "runs", "powerups", "hits", "environments"})
    EXPECT_EQ(a[key], b[key]) << key;
  // Compact: a few numbers per input change, not a dump of the world.
  EXPECT_LT(std::filesystem::file_size(file), 2'000'000u);
  std::filesystem::remove(file);
}

TEST(AutoplaySummary, ARecordedSessionReplaysInTheWindowToTheSameState) {
#ifndef SKYVANE_WINDOW_EXE
  // The skip returns from the test, so RunWindow's empty result is never checked in such a build.
  GTEST_SKIP() << "this build has no window app";
#endif
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("skyvane-window-replay-" + std::to_string(getpid()) + ".json");
  // 1500 frames are 25 seconds at 60 frames a second, recorded without a window and then played
  // back in one.
  const Output played = RunHeadless("--autoplay --seed 4 --frames 1500 --skip-tutorial --record \"" + file.string() + "\"");
  ASSERT_EQ(played.status, 0) << played.text;
  const Output shown = RunWindow("--width 480 --height 270 --replay \"" + file.string() + "\"");
  ASSERT_EQ(shown.status, 0) << shown.text;
  const nlohmann::json a = LastLine(played.text);
  const nlohmann::json b = LastLine(shown.text);
  ASSERT_TRUE(a.is_object() && b.is_object()) << shown.text;
  EXPECT_EQ(b.value("replay", false), true);
  EXPECT_EQ(b["frames"], a["frames"]);
  EXPECT_EQ(b["stateHash"], a["stateHash"]) << "drawn in a window, the session ends in the same state";
  EXPECT_GT(a["distance"].get<double>(), 100.0) << "the bot was flying";
  std::filesystem::remove(file);
}

TEST(AutoplaySummary, ABrokenRecordingIsRefusedWithOneLineAndNoSummary) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("skyvane-bad-replay-" + std::to_string(getpid()) + ".json");
  // A complete session description for the third case, so that the event naming an unlisted device
  // is what gets it refused.
  const char* session = R"("about": {"scene": "", "seed": 1, "frameTime": 0.0166, "frames": 60, "skipTutorial": true, "autoplay": false})";
  const std::string cases[] = {
      "not json at all",
      R"({"format": "skyvane-input", "version": 1, "devices": [["Gamepad", 0)",  // cut short
      std::string(R"({"format": "skyvane-input", "version": 1, )") + session +
          R"(, "devices": [[0, "Gamepad", "Gamepad"]], "events": [[1, 3, 0, 0, 0, 0, -1, 0, 0, 0, 0]]})",  // no device 3
      R"({"format": "skyvane-input", "version": 1, "devices": [], "events": []})",  // which session?
  };
  // Each case overwrites the same file. Opening it truncates what was there, and the stream is
  // closed before the runner starts, so the runner reads exactly this text.
  for (const std::string& text : cases) {
    { std::ofstream(file) << text; }
    const Output run = RunHeadless("--replay \"" + file.string() + "\"");
    EXPECT_NE(run.status, 0) << text;
    EXPECT_TRUE(run.text.empty()) << text << "\n" << run.text;
  }
  // The suffix goes inside the quotes and names a file this test never writes.
  const Output missing = RunHeadless("--replay \"" + file.string() + ".absent\"");
  EXPECT_NE(missing.status, 0);
  std::filesystem::remove(file);
}

}  // namespace
