// Ten minutes of a single-player run, headless: the player at top speed down one environment of eight
// patches (reloaded in front every 20 s, the old copy unloaded once passed), the spawner placing waves from
// the pool, forty live obstacles of every kind with their bullets and effects, coin groups and pickups.
// The spawner alone keeps only a handful of obstacles ahead (one wave per mark); a filler tops the track up to
// forty from the same pool, as a denser spawner would, so the frame carries the load it is budgeted for.
// Reports the engine frame (logic and physics) median and 99th percentile, and heap allocations per frame:
// frames around an environment switch (loading or unloading a scene) are counted apart from steady frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/track/TrackContent.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/player/PlayerMovement.h"
#include "game/track/ObjectPooler.h"
#include "game/track/PatchManager.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Core.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/realtime/Realtime.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane::bench {
namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kWarmupFrames = 60 * 60;
// SKYVANE_TRACK_BENCH_SECONDS shortens the measured run while working on it.
int MeasuredFrames() {
  const char* s = std::getenv("SKYVANE_TRACK_BENCH_SECONDS");
  const int seconds = s ? std::atoi(s) : 0;
  return (seconds > 0 ? seconds : 10 * 60) * 60;
}

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    path = std::filesystem::temp_directory_path() / ("skyvane-track-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Hooks for a debugger: SKYVANE_TRACK_BENCH_TRAP=<frame> calls this just before that measured frame, so a
// breakpoint on it and then on malloc shows what a frame allocates.
__attribute__((noinline)) void TrapFrame(int frame) { asm volatile("" ::"r"(frame)); }

// Tops the track up to `target` live obstacles: kinds in turn, placed ahead of the player on the laid track
// (the obstacles pick their own lanes); they go back to the pool behind the player like the spawner's.
class DenseTrackFiller : public sky::Behaviour {
 public:
  sky::Ref<ObjectPooler> pool;
  sky::Ref<PatchManager> track;
  sky::Ref<sky::GameObject> player;
  int target = 40;
  int live = 0;

  void Update() override {
    if (++frame_ % 6 != 0) return;
    ObjectPooler* p = pool.Get();
    const PatchManager* t = track.Get();
    const sky::GameObject* runner = player.Get();
    if (!p || !t || !runner || !t->m_LastTf) return;
    live = 0;
    for (const char* name : kObstacleNames)
      if (const PoolData* d = p->FindPool(name))
        for (const auto& r : d->poolObject) live += r._object && r._object->activeSelf();
    const float from = runner->transform()->position().z + 40.0f;
    const float to = t->m_LastTf->position().z;
    for (; live < target && to > from; ++live) {
      const char* name = kObstacleNames[next_++ % std::size(kObstacleNames)];
      const float z = sky::Random::Range(from, to);
      p->InstantiateObject(name, {0.0f, 1.0f, z}, sky::Quaternion::identity());
    }
  }

 private:
  int64_t frame_ = 0;
  size_t next_ = 0;
};

int LiveObstacles(const ObjectPooler& pool) {
  int live = 0;
  for (const char* name : kObstacleNames)
    if (const PoolData* p = pool.FindPool(name))
      for (const auto& r : p->poolObject) live += r._object && r._object->activeSelf();
  return live;
}

size_t PoolInstances(const ObjectPooler& pool) {
  size_t n = 0;
  for (const char* name : kObstacleNames)
    if (const PoolData* p = pool.FindPool(name)) n += p->poolObject.size();
  for (const char* name : {"Coins5", "ShieldPickup", "SlickerBullet", "CannonBall", "HitSpark", "Debris"})
    if (const PoolData* p = pool.FindPool(name)) n += p->poolObject.size();
  return n;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

void BM_FullTrackTenMinutes(benchmark::State& state) {
  TrackSettings settings;
  for (auto _ : state) {
    Scratch scratch;
    WriteTrackContent(scratch.path / "content", settings);
    sky::Content::SetRoots({(scratch.path / "content").string()});
    sky::SetUserDataDirectory(scratch.path / "data");
    sky::PlayerPrefs::Close();
    sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
    sky::AudioOutput::UseHeadless();
    sky::LogCapture log;

    auto engine = std::make_unique<sky::Engine>();
    sky::InputTestDevices devices;
    GameController* hub = GameController::Instance();
    engine->Step(kDt);
    hub->isGameStarted = true;
    sky::SceneManager::LoadScene("Gameplay");
    for (int i = 0; i < 180; ++i) engine->Step(kDt);

    PatchManager* track = PatchManager::Instance.Get();
    ObjectPooler* pool = ObjectPooler::Instance.Get();
    sky::GameObject* player = sky::GameObject::Find("Player");
    if (!track || !pool || !player) {
      state.SkipWithError("the gameplay scene did not come up");
      return;
    }
    auto* movement = player->GetComponent<PlayerMovement>();
    // The run starts on the first press of the jump control.
    devices.Set(devices.gamepad().rightTrigger(), 1.0f);
    engine->Step(kDt);
    devices.Set(devices.gamepad().rightTrigger(), 0.0f);
    engine->Step(kDt);
    if (!movement->HasPlayerStartedMoving()) {
      state.SkipWithError("the run did not start");
      return;
    }
    // Created objects go to the active scene, which is the environment, unloaded as the run goes on.
    sky::GameObject* fillerObject = sky::GameObject::Create("Filler");
    sky::DontDestroyOnLoad(fillerObject);
    auto* filler = fillerObject->AddComponent<DenseTrackFiller>();
    filler->pool = pool;
    filler->track = track;
    filler->player = player;
    filler->target = settings.liveObstacles;
    for (int i = 0; i < kWarmupFrames; ++i) engine->Step(kDt);

    const int kMeasuredFrames = MeasuredFrames();
    std::vector<double> frameUs(kMeasuredFrames);
    std::vector<uint64_t> allocs(kMeasuredFrames);
    std::vector<int> live;
    live.reserve(kMeasuredFrames / 30 + 1);
    const float startZ = player->transform()->position().z;
    int offTrack = 0;
    // Frames in which an environment scene finished loading or unloading; the frame before each is the one
    // that asked for it.
    std::vector<int64_t> sceneEventFrames;
    sceneEventFrames.reserve(256);
    const int loadedToken = sky::SceneManager::AddSceneLoaded(
        [&](sky::Scene, sky::LoadSceneMode) { sceneEventFrames.push_back(sky::Time::frameCount()); });
    const int unloadedToken =
        sky::SceneManager::AddSceneUnloaded([&](sky::Scene) { sceneEventFrames.push_back(sky::Time::frameCount()); });
    const int64_t firstFrame = sky::Time::frameCount() + 1;
    const size_t logBefore = log.lines().size();
    const char* trapText = std::getenv("SKYVANE_TRACK_BENCH_TRAP");
    const int trap = trapText ? std::atoi(trapText) : -1;
    for (int i = 0; i < kMeasuredFrames; ++i) {
      if (i == trap) TrapFrame(i);
      const uint64_t a0 = sky::test::AllocationCount();
      const auto t0 = std::chrono::steady_clock::now();
      engine->Step(kDt);
      const auto t1 = std::chrono::steady_clock::now();
      allocs[i] = sky::test::AllocationCount() - a0;
      frameUs[i] = std::chrono::duration<double, std::micro>(t1 - t0).count();
      if (i % 30 == 0) {
        live.push_back(LiveObstacles(*pool));
        sky::Transform* front = track->m_LastTf.Get();
        if (!front || front->position().z < player->transform()->position().z) ++offTrack;
      }
    }
    const float distance = player->transform()->position().z - startZ;
    sky::SceneManager::RemoveSceneLoaded(loadedToken);
    sky::SceneManager::RemoveSceneUnloaded(unloadedToken);
    std::vector<bool> switching(kMeasuredFrames, false);
    for (int64_t f : sceneEventFrames) {
      for (int64_t g : {f - 1, f}) {
        const int64_t i = g - firstFrame;
        if (i >= 0 && i < kMeasuredFrames) switching[static_cast<size_t>(i)] = true;
      }
    }

    // A frame belongs to an environment switch when a scene load or unload takes effect in it or is asked
    // for in it (the frame before).
    std::vector<double> steadyUs;
    steadyUs.reserve(kMeasuredFrames);
    uint64_t steadyAllocs = 0, switchAllocs = 0, steadyAllocFrames = 0, switchFrames = 0;
    for (int i = 0; i < kMeasuredFrames; ++i) {
      if (switching[static_cast<size_t>(i)]) {
        ++switchFrames;
        switchAllocs += allocs[i];
      } else {
        steadyUs.push_back(frameUs[i]);
        steadyAllocs += allocs[i];
        steadyAllocFrames += allocs[i] > 0;
        if (allocs[i] > 0 && std::getenv("SKYVANE_TRACK_BENCH_POOLS"))
          std::fprintf(stderr, "steady frame %d allocated %llu\n", i, static_cast<unsigned long long>(allocs[i]));
      }
    }

    state.counters["median_us"] = Percentile(frameUs, 0.5);
    state.counters["p99_us"] = Percentile(frameUs, 0.99);
    state.counters["max_us"] = *std::max_element(frameUs.begin(), frameUs.end());
    state.counters["steady_median_us"] = Percentile(steadyUs, 0.5);
    state.counters["steady_p99_us"] = Percentile(steadyUs, 0.99);
    state.counters["steady_allocs_per_frame"] = static_cast<double>(steadyAllocs) / static_cast<double>(steadyUs.size());
    state.counters["steady_frames_allocating"] = static_cast<double>(steadyAllocFrames);
    state.counters["switch_frames"] = static_cast<double>(switchFrames);
    state.counters["switch_allocs_per_frame"] =
        switchFrames ? static_cast<double>(switchAllocs) / static_cast<double>(switchFrames) : 0.0;
    state.counters["live_obstacles_median"] = Percentile(std::vector<double>(live.begin(), live.end()), 0.5);
    state.counters["live_obstacles_min"] = *std::min_element(live.begin(), live.end());
    state.counters["pool_instances_end"] = static_cast<double>(PoolInstances(*pool));
    state.counters["distance_m"] = distance;
    state.counters["off_track_samples"] = offTrack;
    state.counters["log_lines"] = static_cast<double>(log.lines().size() - logBefore);
    if (std::getenv("SKYVANE_TRACK_BENCH_POOLS")) {
      for (const char* name : {"Pulser", "Blade", "Slicker", "SpaceCraft", "HoverWall", "TurbineFan", "LoftyBot1",
                               "LoftyBot2", "JumpBot", "Destructor", "XLiquidBarrel", "Turret", "EMP", "Coins5",
                               "ShieldPickup", "SlickerBullet", "CannonBall", "HitSpark", "HitFlash", "Debris", "Impact"}) {
        const PoolData* p = pool->FindPool(name);
        int active = 0;
        for (const auto& r : p->poolObject) active += r._object && r._object->activeSelf();
        std::fprintf(stderr, "pool %-14s %4zu instances, %4d active\n", name, p->poolObject.size(), active);
      }
    }
    for (size_t i = logBefore; i < log.lines().size() && i < logBefore + 5; ++i)
      std::fprintf(stderr, "log: %s\n", log.lines()[i].text.c_str());

    engine.reset();
    sky::AudioOutput::Close();
    sky::PlayerPrefs::Close();
    sky::SetUserDataDirectory("");
  }
}
BENCHMARK(BM_FullTrackTenMinutes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace skyvane::bench
