// The real game as a player gets it: the bot plays from the first scene on, through the menu into single play,
// with achievements counting and saving, power-ups picked up, environments changing and the saved data in a
// folder on an ordinary disk (where the headless runner keeps it by default), for ten minutes of game time.
// Reported: the frame cost (median, 99th percentile, worst, frames over 2 ms) after the first run started, heap
// allocations per frame after a minute of warm-up, how many times faster than real time the game ran, and the
// frames that moved the world back towards the origin (their number and the dearest). Side by side without and
// with the best run's ghost (from the bot's second run on, its best so far flies beside it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/GameModules.h"
#include "game/bot/AutoPilot.h"
#include "game/bot/RunDirector.h"
#include "game/bot/RunRecorder.h"
#include "game/core/GamePreferences.h"
#include "platform/core/Core.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane {
namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kWarmUpSeconds = 60.0;

class DiskDataFolder {
 public:
  DiskDataFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("skyvane-bench-data-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~DiskDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct FrameSample {
  double micros = 0.0;
  uint64_t allocations = 0;
  bool running = false;  // the first run had started
  bool shifted = false;  // the world was moved back towards the origin at the end of this frame
  double gameTime = 0.0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_GameAutoplay(benchmark::State& state) {
  const double minutes = static_cast<double>(state.range(0));
  const bool ghost = state.range(1) != 0;
  sky::Log::SetConsole(false);
  RegisterGameModules();
  for (auto _ : state) {
    DiskDataFolder data;
    sky::SetUserDataDirectory(data.path());
    sky::PlayerPrefs::Close();
    sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
    GamePreferences::SetGhost(ghost ? 0 : 1);
    std::vector<FrameSample> samples;
    const int frames = static_cast<int>(minutes * 60.0 / kDt);
    samples.reserve(static_cast<size_t>(frames));
    double wallSeconds = 0.0;
    size_t environments = 0;
    int deaths = 0;
    {
      sky::EngineOptions eo;
      eo.seed = 3;
      sky::Engine engine(eo);
      sky::ProjectSettings::Load();
      engine.GetOrAddSystem<bot::RunDirector>();
      engine.GetOrAddSystem<bot::AutoPilot>();
      auto& recorder = engine.GetOrAddSystem<bot::RunRecorder>();
      sky::SceneManager::LoadSceneAsync(0);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) {
        const uint64_t allocationsBefore = sky::test::AllocationCount();
        const int64_t shiftsBefore = engine.worldShiftCount();
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step(kDt);
        const auto t1 = std::chrono::steady_clock::now();
        FrameSample s;
        s.micros = std::chrono::duration<double, std::micro>(t1 - t0).count();
        s.allocations = sky::test::AllocationCount() - allocationsBefore;
        s.running = !recorder.runs().empty() && recorder.runs().front().started;
        s.shifted = engine.worldShiftCount() != shiftsBefore;
        s.gameTime = sky::Time::timeAsDouble();
        samples.push_back(s);
      }
      wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      environments = recorder.environments().size();
      deaths = recorder.deaths();
      state.counters["game_seconds"] = sky::Time::timeAsDouble();
    }
    sky::PlayerPrefs::Close();

    std::vector<double> running;
    double firstRunAt = -1.0;
    uint64_t warmAllocations = 0;
    size_t warmFrames = 0, allocatingFrames = 0, over2ms = 0, shifts = 0;
    double dearestShift = 0.0;
    for (const FrameSample& s : samples) {
      if (s.shifted) {
        ++shifts;
        dearestShift = std::max(dearestShift, s.micros);
      }
      if (!s.running) continue;
      if (firstRunAt < 0.0) firstRunAt = s.gameTime;
      running.push_back(s.micros);
      if (s.micros > 2000.0) ++over2ms;
      if (s.gameTime - firstRunAt < kWarmUpSeconds) continue;
      ++warmFrames;
      warmAllocations += s.allocations;
      if (s.allocations > 0) ++allocatingFrames;
    }
    state.counters["median_us"] = Percentile(running, 50);
    state.counters["p99_us"] = Percentile(running, 99);
    state.counters["max_us"] = running.empty() ? 0.0 : *std::max_element(running.begin(), running.end());
    state.counters["frames_over_2ms"] = static_cast<double>(over2ms);
    state.counters["allocs_per_frame"] =
        warmFrames ? static_cast<double>(warmAllocations) / static_cast<double>(warmFrames) : 0.0;
    state.counters["allocating_frames"] = static_cast<double>(allocatingFrames);
    state.counters["x_real_time"] = wallSeconds > 0.0 ? minutes * 60.0 / wallSeconds : 0.0;
    state.counters["environments"] = static_cast<double>(environments);
    state.counters["deaths"] = deaths;
    state.counters["world_shifts"] = static_cast<double>(shifts);
    state.counters["shift_frame_max_us"] = dearestShift;
    state.SetLabel(ghost ? "ghost" : "no ghost");
  }
}
BENCHMARK(BM_GameAutoplay)->Args({10, 0})->Args({10, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyvane
