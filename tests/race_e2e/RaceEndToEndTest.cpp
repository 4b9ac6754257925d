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

// The other device's view of this one's fraction along the race at time `t`: its bar sample closest to `t`.
const Json* Nearest(const Json& bar, double t) {
  const Json* best = nullptr;
  for (const Json& s : bar) {
    if (!best || std::fabs(s[0].get<double>() - t) < std::fabs((*best)[0].get<double>() - t)) best = &s;
  }
  return best;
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

  // Each bar shows the other device's racer where that device has it.
  int compared = 0;
  for (const Json& s : a["bar"]) {
    const Json* other = Nearest(b["bar"], s[0].get<double>());
    if (!other || std::fabs((*other)[0].get<double>() - s[0].get<double>()) > 0.15) continue;
    ++compared;
    // A twentieth of the race: a copy shown a few frames late on a slow (sanitizer, two-core) machine stays
    // inside it, a bar reading the wrong racer or a stale position does not.
    EXPECT_NEAR(s[1].get<double>(), (*other)[2].get<double>(), 0.05) << "the host's racer at " << s[0];
    EXPECT_NEAR(s[2].get<double>(), (*other)[1].get<double>(), 0.05) << "the joiner's racer at " << s[0];
  }
  EXPECT_GE(compared, 10);

  // Every punch thrown while both raced played on both screens, and a hit on one was a hit on the other.
  const double bothRacing = std::min(a["endedAt"].get<double>(), b["endedAt"].get<double>()) - 0.3;
  EXPECT_EQ(CountBefore(a["punchPlayedAt"], bothRacing), CountBefore(b["punchPlayedAt"], bothRacing));
  EXPECT_EQ(CountBefore(a["punchLandedAt"], bothRacing), CountBefore(b["punchLandedAt"], bothRacing));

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
