// Two bots race each other: two headless runners (two programs, as two devices would be) against the real room
// server, each through the menu and the room browser, flying by the same input a player has. Their race records
// are laid side by side: the same environments in the same order, the same track objects at the same places,
// the start within a frame of each other on the network clock, race bars that agree, punches seen on both
// screens, one winner on both devices, end screens that say so, and the result handed to the score server.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/core/Fields.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RoomServices.h"
#include "tests/support/ServiceProcess.h"

namespace {

namespace fs = std::filesystem;
using sky::Json;

const fs::path kContent = SKY_BUILT_CONTENT;
const fs::path kRunner = SKY_HEADLESS_RUNNER;
constexpr float kRaceLength = 200.0f;

Json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Json::parse(text, nullptr, false);
}

// The race scene as built, with a short countdown and a short track, in a content folder searched first.
void WriteShortRace(const sky::test::TempDir& dir) {
  Json scene = ReadJson(kContent / "scenes/GameplayMultiplayer.json");
  ASSERT_TRUE(scene.is_object());
  for (Json& object : scene["objects"]) {
    if (!object.contains("components")) continue;
    for (Json& c : object["components"]) {
      if (c["type"] == "GameplayControllerMultiplayer") c["timer"] = 5;
      if (c["type"] == "PatchManagerMultiplayer") c["raceLength"] = kRaceLength;
      if (c["type"] == "RaceOverController") c["setPiecePosition"] = Json::array({0, 0, kRaceLength + 12.8});
    }
  }
  dir.Write("scenes/GameplayMultiplayer.json", scene.dump());
}

struct Racer {
  sky::test::ServiceProcess process;
  fs::path record;
  Json race;  // the first race of its record
};

bool StartRacer(Racer& r, const std::string& url, const char* role, const char* name, const sky::test::TempDir& dir) {
  r.record = dir.path() / (std::string(role) + ".json");
  return r.process.Start({kRunner.string(), "--race", url, "--race-role", role, "--race-name", name, "--content",
                          dir.path().string(), "--race-record", r.record.string(), "--data-dir",
                          (dir.path() / role).string(), "--log-level", "info", "--minutes", "3"},
                         "race bot: choosing the race", std::chrono::seconds(60));
}

// The common beginning of two lists: what both devices saw before the first of them stopped looking.
size_t CommonLength(const Json& a, const Json& b) { return std::min(a.size(), b.size()); }

bool SamePlace(const Json& a, const Json& b) {
  for (size_t i = 0; i < 3; ++i) {
    if (std::fabs(a[i].get<double>() - b[i].get<double>()) > 1e-3) return false;
  }
  return true;
}

// What a racer's own bar said about itself over [from, to]: the lowest and highest fraction it showed, or
// nothing when it took no sample then.
struct Span {
  double low = 0, high = 0;
  bool any = false;
};
Span OwnSpan(const Json& bar, double from, double to) {
  Span span;
  for (const Json& s : bar) {
    const double t = s[0].get<double>();
    if (t < from || t > to) continue;
    const double f = s[1].get<double>();
    span.low = span.any ? std::min(span.low, f) : f;
    span.high = span.any ? std::max(span.high, f) : f;
    span.any = true;
  }
  return span;
}

// How late a copy of the other racer may be: the room's relay, both devices' frames and the transform batches
// between them, on a slow (sanitizer, loaded two-core) machine. A copy that stops moving or follows the wrong
// racer leaves this window within a second or two of a race that lasts several.
constexpr double kCopyLagSeconds = 1.5;

// Each of `mine`'s samples shows the other racer (column 2) at a place that racer's own bar (`theirs`, column
// 1) showed at most kCopyLagSeconds before, or shows a little later: a bar samples every quarter second, and a
// copy whose owner's samples are late runs on along its last velocity for up to a quarter second, shown a tenth
// of a second ahead. Returns how many samples it compared.
constexpr double kCopyAheadSeconds = 0.3 + 0.25 + 0.1;
int CheckCopiesFollow(const Json& mine, const Json& theirs, const char* who) {
  if (theirs.empty()) return 0;
  const double theirLast = theirs.back()[0].get<double>();
  int compared = 0;
  for (const Json& s : mine) {
    const double t = s[0].get<double>();
    if (t > theirLast) break;
    const Span span = OwnSpan(theirs, t - kCopyLagSeconds, t + kCopyAheadSeconds);
    if (!span.any) continue;
    ++compared;
    const double copy = s[2].get<double>();
    EXPECT_GE(copy, span.low - 0.02) << who << "'s copy of the other racer at " << t << " is stale";
    EXPECT_LE(copy, span.high + 0.02) << who << "'s copy of the other racer at " << t << " is ahead of it";
  }
  return compared;
}

// The warnings a runner logged, to say on a failure why a device turned something away.
std::string Warnings(const std::string& output) {
  std::string found;
  size_t at = 0;
  while ((at = output.find("[warning]", at)) != std::string::npos) {
    const size_t end = output.find('\n', at);
    found += output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? output.size() : end;
  }
  return found;
}

size_t CountBefore(const Json& times, double cutoff) {
  size_t n = 0;
  for (const Json& t : times) n += t.get<double>() < cutoff ? 1 : 0;
  return n;
}

TEST(RaceEndToEnd, TwoBotsRaceTheSameTrackAndAgreeOnEverythingTheyBothSaw) {
  sky::test::RoomServer server;
  ASSERT_TRUE(server.ok()) << "the room server did not start (npm ci in services/rooms?)";
  sky::test::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(WriteShortRace(dir));
  Racer host, joiner;
  ASSERT_TRUE(StartRacer(host, server.url(), "host", "Hosty", dir)) << host.process.output();
  ASSERT_TRUE(StartRacer(joiner, server.url(), "join", "Joiny", dir)) << joiner.process.output();
  // The summary, the last thing a runner prints, comes after its record is written.
  for (Racer* r : {&host, &joiner}) {
    ASSERT_TRUE(r->process.WaitForOutput("\"racesFinished\":1", std::chrono::seconds(150))) << r->process.output();
    const Json record = ReadJson(r->record);
    ASSERT_TRUE(record.is_array() && !record.empty()) << r->record;
    r->race = record[0];
  }
  const Json& a = host.race;
  const Json& b = joiner.race;

  // One room, one level order, the environments in its order on both.
  EXPECT_EQ(a["room"], "Hosty's Room");
  EXPECT_EQ(b["room"], a["room"]);
  EXPECT_TRUE(a["master"].get<bool>());
  EXPECT_FALSE(b["master"].get<bool>());
  ASSERT_FALSE(a["levelOrder"].get<std::string>().empty());
  EXPECT_EQ(a["levelOrder"], b["levelOrder"]);
  const std::string order = a["levelOrder"];
  for (const Json* r : {&a, &b}) {
    const Json& envs = (*r)["environments"];
    ASSERT_FALSE(envs.empty());
    for (size_t i = 0; i < envs.size(); ++i) EXPECT_EQ(envs[i].get<int>(), order[i % order.size()] - '0') << i;
  }

  // The same objects at the same places, in the same order, for as long as both raced.
  const size_t spawns = CommonLength(a["spawns"], b["spawns"]);
  EXPECT_GE(spawns, 5u) << "too few track objects to compare";
  for (size_t i = 0; i < spawns; ++i) {
    const Json& x = a["spawns"][i];
    const Json& y = b["spawns"][i];
    EXPECT_EQ(x["type"], y["type"]) << i;
    EXPECT_EQ(x["ind"], y["ind"]) << i;
    EXPECT_TRUE(SamePlace(x["pos"], y["pos"])) << i << ": " << x["pos"].dump() << " " << y["pos"].dump();
  }

  // One start on the network clock: each device sees it in its own frame, so within one frame (and the small
  // gap between the two devices' clocks).
  EXPECT_DOUBLE_EQ(a["startTime"].get<double>(), b["startTime"].get<double>());
  const double frame = std::max(a["startFrameSeconds"].get<double>(), b["startFrameSeconds"].get<double>());
  EXPECT_LE(std::fabs(a["startedAt"].get<double>() - b["startedAt"].get<double>()), frame + 0.005);

  // Each bar shows the other device's racer where that device had it a moment before.
  EXPECT_GE(CheckCopiesFollow(a["bar"], b["bar"], "the host"), 10);
  EXPECT_GE(CheckCopiesFollow(b["bar"], a["bar"], "the joiner"), 10);

  // Every punch thrown while both raced played on both screens, and a hit on one was a hit on the other: what
  // one device saw up to a moment, the other had seen too by kCopyLagSeconds later.
  const double bothRacing = std::min(a["endedAt"].get<double>(), b["endedAt"].get<double>()) - 0.3;
  const double settled = bothRacing - kCopyLagSeconds;
  for (const char* key : {"punchPlayedAt", "punchLandedAt"}) {
    EXPECT_LE(CountBefore(a[key], settled), CountBefore(b[key], bothRacing))
        << key << " seen by the host only; the joiner's warnings:\n" << Warnings(joiner.process.output());
    EXPECT_LE(CountBefore(b[key], settled), CountBefore(a[key], bothRacing))
        << key << " seen by the joiner only; the host's warnings:\n" << Warnings(host.process.output());
  }
  EXPECT_GE(CountBefore(a["punchPlayedAt"], settled), 1u) << "no punch to compare";

  // Exactly one winner, the same on both devices, and end screens that say so.
  const Json& winner = a["result"] == "won" ? a : b;
  const Json& loser = a["result"] == "won" ? b : a;
  ASSERT_EQ(winner["result"], "won") << a["result"] << " " << b["result"];
  EXPECT_EQ(loser["result"], "lost");
  EXPECT_EQ(winner["endTitle"], "Congratulations !");
  EXPECT_EQ(winner["endSubtitle"], "Winner");
  EXPECT_EQ(loser["endTitle"], "You've lost the race! keep trying and come back stronger !");
  EXPECT_EQ(loser["endSubtitle"], "Failed");
  EXPECT_TRUE(a["resultReported"].get<bool>());
  EXPECT_TRUE(b["resultReported"].get<bool>());
  for (Racer* r : {&host, &joiner}) {
    const std::string out = r->process.output();
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out.substr(0, 4000);
    // The score server's client forms (and logs) the multiplayer leaderboard request.
    EXPECT_NE(out.find("updatemultiplayerdata"), std::string::npos);
  }
}

}  // namespace
