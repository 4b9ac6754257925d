// How closely two devices agree on where each racer is, and what a race costs on the wire: two headless bots
// race each other through a room server on a free loopback port (two programs, as two devices would be), each
// keeping its race record with both avatars' places frame by frame. For every frame in which one device shows
// the other's racer, the gap to where that racer's own device had it at the same network time (the owner's
// record, interpolated between its frames) is one sample of disagreement. Bandwidth is each device's room
// traffic from the start to its end screen, both ways, over the time it raced.
//   bench_race_sync [--race-length METRES] [--races N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "tests/support/RoomServices.h"
#include "tests/support/ServiceProcess.h"

namespace {

namespace fs = std::filesystem;
using sky::Json;

Json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Json::parse(text, nullptr, false);
}

// The built race scene with a short countdown and the given length, in a content folder searched first.
bool WriteRaceScene(const fs::path& dir, double length) {
  Json scene = ReadJson(fs::path(SKY_BUILT_CONTENT) / "scenes/GameplayMultiplayer.json");
  if (!scene.is_object()) return false;
  for (Json& object : scene["objects"]) {
    if (!object.contains("components")) continue;
    for (Json& c : object["components"]) {
      if (c["type"] == "GameplayControllerMultiplayer") c["timer"] = 5;
      if (c["type"] == "PatchManagerMultiplayer") c["raceLength"] = length;
      if (c["type"] == "RaceOverController") c["setPiecePosition"] = Json::array({0, 0, length + 12.8});
    }
  }
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/GameplayMultiplayer.json") << scene.dump();
  return true;
}

struct Track {
  std::vector<double> t;
  std::vector<std::array<double, 3>> p;
};

Track ReadTrack(const Json& samples) {
  Track track;
  for (const Json& s : samples) {
    track.t.push_back(s[0].get<double>());
    track.p.push_back({s[1].get<double>(), s[2].get<double>(), s[3].get<double>()});
  }
  return track;
}

// The owner's place at network time `t`, between its two frames around it; false outside its record.
bool PlaceAt(const Track& track, double t, std::array<double, 3>& out) {
  auto after = std::lower_bound(track.t.begin(), track.t.end(), t);
  if (after == track.t.begin() || after == track.t.end()) return false;
  const size_t i = static_cast<size_t>(after - track.t.begin());
  const double t0 = track.t[i - 1], t1 = track.t[i];
  const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
  for (int k = 0; k < 3; ++k) out[k] = track.p[i - 1][k] + (track.p[i][k] - track.p[i - 1][k]) * f;
  return true;
}

// Every frame in which `viewer` showed the racer whose own record is `owner`.
void Disagreements(const Json& owner, const Json& viewer, std::vector<double>& gaps) {
  const Track own = ReadTrack(owner["own"]);
  std::array<double, 3> truth{};
  for (const Json& s : viewer["rival"]) {
    if (!PlaceAt(own, s[0].get<double>(), truth)) continue;
    const double dx = s[1].get<double>() - truth[0], dy = s[2].get<double>() - truth[1],
                 dz = s[3].get<double>() - truth[2];
    gaps.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
  }
}

double Percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return NAN;
  const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
  return sorted[static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size()))) - 1];
}

struct Bot {
  sky::test::ServiceProcess process;
  fs::path record;
};

bool StartBot(Bot& bot, const std::string& url, const char* role, const char* name, const fs::path& dir, int races) {
  bot.record = dir / (std::string(role) + ".json");
  return bot.process.Start({SKY_HEADLESS_RUNNER, "--race", url, "--race-role", role, "--race-name", name, "--content",
                            dir.string(), "--race-record", bot.record.string(), "--data-dir",
                            (dir / role).string(), "--log-level", "info", "--races", std::to_string(races),
                            "--minutes", "10"},
                           "race bot: choosing the race", std::chrono::seconds(60));
}

}  // namespace

int main(int argc, char** argv) {
  double length = 600;
  int races = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--race-length") length = std::atof(argv[i + 1]);
    else if (a == "--races") races = std::atoi(argv[i + 1]);
  }
  if (argc % 2 == 0 || !(length > 0) || races < 1) {
    std::fprintf(stderr, "usage: bench_race_sync [--race-length METRES] [--races N]\n");
    return 2;
  }
  char pattern[] = "/tmp/skyvane-race-sync-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  int status = 1;
  {
    sky::test::RoomServer server;
    if (!server.ok()) {
      std::fprintf(stderr, "the room server did not start (npm ci in services/rooms?)\n");
    } else if (!WriteRaceScene(dir, length)) {
      std::fprintf(stderr, "no built race scene in %s\n", SKY_BUILT_CONTENT);
    } else {
      Bot host, joiner;
      const std::string finished = "\"racesFinished\":" + std::to_string(races);
      const auto budget = std::chrono::seconds(static_cast<int>(60 + races * (30 + length / 8)));
      if (!StartBot(host, server.url(), "host", "Hosty", dir, races) ||
          !StartBot(joiner, server.url(), "join", "Joiny", dir, races) ||
          !host.process.WaitForOutput(finished, budget) || !joiner.process.WaitForOutput(finished, budget)) {
        std::fprintf(stderr, "the race did not finish:\n%s\n%s\n", host.process.output().c_str(),
                     joiner.process.output().c_str());
      } else {
        const Json a = ReadJson(host.record), b = ReadJson(joiner.record);
        std::vector<double> gaps;
        double seconds = 0, bytes = 0, sent = 0, received = 0;
        const size_t n = std::min(a.size(), b.size());
        for (size_t r = 0; r < n; ++r) {
          Disagreements(a[r], b[r], gaps);
          Disagreements(b[r], a[r], gaps);
          for (const Json* side : {&a[r], &b[r]}) {
            const double s = (*side)["racingSeconds"].get<double>();
            if (s <= 0) continue;
            seconds += s / 2;  // both devices race the same race
            sent += (*side)["bytesSent"].get<double>();
            received += (*side)["bytesReceived"].get<double>();
          }
        }
        bytes = sent + received;
        std::sort(gaps.begin(), gaps.end());
        std::printf("race sync: %zu race(s) of %.0f m on loopback, %.1f s raced, %zu frames compared\n", n, length,
                    seconds, gaps.size());
        std::printf("  position disagreement  median %.3f m  p99 %.3f m  max %.3f m\n", Percentile(gaps, 50),
                    Percentile(gaps, 99), gaps.empty() ? NAN : gaps.back());
        if (seconds > 0) {
          std::printf("  bandwidth per device   up %.0f B/s  down %.0f B/s\n", sent / 2 / seconds,
                      received / 2 / seconds);
          std::printf("  bandwidth per race     %.0f B/s (both devices, both ways)\n", bytes / seconds);
        }
        status = gaps.empty() ? 1 : 0;
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}
