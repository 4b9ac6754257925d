// The headless runner's command line (what each option sets, how a run's length comes out, the refusals) and
// the autoplay summary in plain words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/skyvane-headless/HeadlessOptions.h"
#include "apps/skyvane-headless/PlainSummary.h"

namespace skyvane::headless {
namespace {

// Builds an argv the way main would receive it, with the program name in front. The strings are
// taken by value because argv points into them and they end with this call, so the parsed options
// must hold their own copies of any text.
std::optional<HeadlessOptions> Parse(std::vector<std::string> args, std::string& error) {
  args.insert(args.begin(), "skyvane-headless");
  // The pointers are collected only after the insert above, which moves the strings. No null
  // pointer closes the list; the count alone tells where it ends.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseHeadlessOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(HeadlessOptions, AnAutoplayCommandLineSetsEverythingItNames) {
  std::string error;
  auto o = Parse({"--autoplay", "--seed", "42", "--minutes", "5", "--skip-tutorial", "--frame-time", "0.02",
                  "--data-dir", "/tmp/sky", "--content", "a", "--content", "b", "--log-level", "info"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->autoplay);
  EXPECT_TRUE(o->skipTutorial);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_DOUBLE_EQ(o->minutes, 5.0);
  EXPECT_EQ(o->dataDir, "/tmp/sky");
  // A repeated --content adds a root instead of replacing the last one, and the order given is
  // kept.
  EXPECT_EQ(o->contentRoots, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(o->logLevel, sky::LogLevel::Info);
  EXPECT_EQ(o->FrameCount(), 15000) << "5 minutes at 50 frames a second";
}

TEST(HeadlessOptions, ARaceCommandLineNamesTheServerTheRoleAndTheRecordAndIsBoundedInTime) {
  std::string error;
  auto o = Parse({"--race", "http://127.0.0.1:2567", "--race-role", "host", "--races", "3", "--race-name", "Ada",
                  "--race-record", "/tmp/race.json"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->race());
  EXPECT_EQ(o->raceServer, "http://127.0.0.1:2567");
  EXPECT_EQ(o->raceRole, "host");
  EXPECT_EQ(o->races, 3);
  EXPECT_EQ(o->raceName, "Ada");
  EXPECT_EQ(o->raceRecord, "/tmp/race.json");
  // No length was given, so these ten minutes come from the race option itself.
  EXPECT_DOUBLE_EQ(o->minutes, 10.0) << "a race whose opponent never comes still ends";
  // An explicit frame count takes the place of that time limit, and a race without a role falls
  // back to "any".
  auto frames = Parse({"--race", "http://127.0.0.1:2567", "--frames", "100"}, error);
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->FrameCount(), 100);
  EXPECT_EQ(frames->raceRole, "any");
}

TEST(HeadlessOptions, DefaultsPlayNothingAndRunSixHundredFrames) {
  std::string error;
  auto o = Parse({}, error);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->autoplay);
  EXPECT_FALSE(o->skipTutorial);
  EXPECT_TRUE(o->dataDir.empty());
  // At the default 60 frames a second this is ten seconds of game time.
  EXPECT_EQ(o->FrameCount(), 600);
}

// The README says saved data lives in $SKYVANE_DATA_DIR; an explicit --data-dir still wins, and with neither the
// run gets a fresh folder of its own (empty here).
TEST(HeadlessOptions, SavedDataGoesWhereTheCommandLineOrTheEnvironmentSays) {
  // A null environment stands for an unset variable and "" for one that is set but empty. Both
  // must count as no folder given.
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    std::string expected;
  };
  const Case cases[] = {
      {{}, nullptr, ""},
      {{}, "", ""},
      {{}, "/srv/skyvane", "/srv/skyvane"},
      {{"--data-dir", "/tmp/mine"}, "/srv/skyvane", "/tmp/mine"},
      {{"--data-dir", "/tmp/mine"}, nullptr, "/tmp/mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment ? c.environment : "(unset)");
    std::string error;
    auto o = Parse(c.args, error);
    ASSERT_TRUE(o) << error;
    // The variable's value is passed in as an argument, so the cases need not touch the
    // environment of the test process.
    EXPECT_EQ(ChooseDataDir(*o, c.environment), c.expected);
  }
}

TEST(HeadlessOptions, TheLengthOfARunComesFromMinutesAtTheFrameTime) {
  struct Case {
    std::vector<std::string> args;
    int frames;
  };
  // The frames are minutes times 60 divided by the frame time, rounded up. Half a minute at 0.05 s
  // is 30 / 0.05 = 600, though the frame time comes first on the line. 0.001 minutes is 0.06 s, or
  // 3.6 frames at the default rate, which becomes 4.
  const Case cases[] = {
      {{"--minutes", "1"}, 3600},
      {{"--frame-time", "0.05", "--minutes", "0.5"}, 600},  // the order of the two does not matter
      {{"--minutes", "0.001"}, 4},                          // a part of a frame is still a frame
      {{"--frames", "90"}, 90},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = Parse(c.args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->FrameCount(), c.frames) << c.args.front() << " " << c.args.back();
  }
}

TEST(HeadlessOptions, BadCommandLinesAreRefusedWithAReason) {
  // The reason is a fragment that the error text must contain, so the rest of the wording can
  // change freely.
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // A number must be the whole argument, so "5m" is refused although it starts with one, and "nan"
  // is refused although a number parser may accept it. --frames and --minutes are each fine alone
  // but contradict each other together. The race role is checked even when no race was asked for.
  const Case cases[] = {
      {{"--minutes"}, "--minutes needs"},
      {{"--minutes", "0"}, "--minutes needs"},
      {{"--minutes", "-2"}, "--minutes needs"},
      {{"--minutes", "5m"}, "--minutes needs"},
      {{"--minutes", "nan"}, "--minutes needs"},
      {{"--minutes", "100000"}, "--minutes needs"},
      {{"--frames", "100", "--minutes", "1"}, "give one of them"},
      {{"--seed", "-1"}, "--seed needs"},
      {{"--seed", "x"}, "--seed needs"},
      {{"--frame-time", "0"}, "--frame-time needs"},
      {{"--data-dir", ""}, "--data-dir needs"},
      {{"--data-dir"}, "--data-dir needs"},
      {{"--autoplay=yes"}, "unknown option --autoplay=yes"},
      {{"--race", "127.0.0.1:2567"}, "--race needs the room server's address"},
      {{"--race-role", "spectator"}, "--race-role needs host, join or any"},
      {{"--races", "-1"}, "--races needs"},
  };
  for (const Case& c : cases) {
    std::string error;
    // A refusal needs both halves: no options returned, and an error that names the cause.
    EXPECT_FALSE(Parse(c.args, error)) << c.args.front();
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.args.front() << ": " << error;
  }
}

}  // namespace
}  // namespace skyvane::headless

namespace skyvane::headless {
namespace {

TEST(PlainSummary, TellsEachRunInWordsAndSaysNothingWithoutRuns) {
  // The figures are picked to show the rounding: 95.4 s reads 1:35, 2150.7 m rounds up to 2151 and
  // 4020.2 m down to 4020. One death against two runs tests singular and plural.
  const sky::Json summary = sky::Json::parse(R"({
    "gameTime": 300.0, "deaths": 1, "shots": 7,
    "runs": [{"started": true, "died": true, "seconds": 95.4, "distance": 2150.7, "coins": 400, "healthLost": 100},
             {"started": true, "died": false, "seconds": 199.0, "distance": 4020.2, "coins": 911, "healthLost": 15}],
    "powerups": {"Magnet": 3, "Shield": 1}, "hits": {"Pulsers": 2, "unknown": 1}})");
  const std::string text = PlainSummary(summary);
  EXPECT_NE(text.find("The bot played 5:00 of game time: 2 runs, 1 death."), std::string::npos) << text;
  EXPECT_NE(text.find("Run 1: 1:35 flying, 2151 m, 400 coins, 100 health lost, crashed."), std::string::npos) << text;
  EXPECT_NE(text.find("Run 2: 3:19 flying, 4020 m, 911 coins, 15 health lost, still flying at the end."),
            std::string::npos)
      << text;
  // The best run is the one with the greatest distance, here the second.
  EXPECT_NE(text.find("Best run: 4020 m."), std::string::npos) << text;
  EXPECT_NE(text.find("Power-ups taken: 3 Magnet, 1 Shield."), std::string::npos) << text;
  // The kinds are added up, 2 Pulsers and 1 unknown, so a hit without a known cause still counts.
  EXPECT_NE(text.find("Obstacles hit: 3; quantum pulse shots: 7."), std::string::npos) << text;
  // A summary without runs, or with something other than a list in their place, gives empty text
  // instead of an error.
  EXPECT_EQ(PlainSummary(sky::Json::parse(R"({"frames": 600})")), "");
  EXPECT_EQ(PlainSummary(sky::Json::parse(R"({"runs": "broken"})")), "");
}

TEST(PlainSummary, TellsEachRaceInWords) {
  // The level order is a string, which keeps the leading zero of "021". 41.4 s must read 0:41, and
  // counts of one take the singular.
  const sky::Json summary = sky::Json::parse(R"({"racesFinished": 1, "races": [
    {"room": "Hosty's Room", "result": "won", "racingSeconds": 41.4, "punchesSeen": 1, "punchesLanded": 1,
     "levelOrder": "021"}]})");
  const std::string text = PlainRaceSummary(summary);
  EXPECT_NE(text.find("The bot raced 1 time (1 finished)."), std::string::npos) << text;
  EXPECT_NE(text.find("Race 1 in \"Hosty's Room\": won after 0:41 racing; 1 punch seen, 1 landed; level order 021."),
            std::string::npos)
      << text;
  // As with the runs, a summary that has no races gives empty text.
  EXPECT_EQ(PlainRaceSummary(sky::Json::parse(R"({"frames": 600})")), "");
}

}  // namespace
}  // namespace skyvane::headless
