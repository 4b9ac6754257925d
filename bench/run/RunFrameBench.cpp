// Frame cost of a single-player run on the built content, through the real SDL + GL path offscreen on Mesa
// llvmpipe at 1280x720, with the bot at the stick: without shadows, with blob shadows and with the light's
// shadow map, side by side, and with blob shadows again with the best run's ghost flying beside the bot (the
// ghost's share of a frame is the difference of that pair). Each frame waits for the pixels (glFinish), so the figure is the whole frame. Run
// with LP_NUM_THREADS pinned (2, like CI) and unpinned to compare, on a quiet machine: other programs' use of
// the cores shows in the real time.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/AllocationCounter.h"
#include "bench/support/BenchWindow.h"
#include "game/bot/AutoPilot.h"
#include "game/bot/RunDirector.h"
#include "game/core/GamePreferences.h"
#include "game/run/BlobShadows.h"
#include "game/run/GhostRecording.h"
#include "game/run/GhostRunner.h"
#include "platform/app/App.h"
#include "platform/core/Core.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"

namespace skyvane {
namespace {

enum Shadows { kNone = 0, kBlob = 1, kShadowMap = 2 };
enum Ghost { kNoGhost = 0, kWithGhost = 1 };

// A best run stored on the device: ten minutes flown down the right-hand lane at the avatar's top speed, so its
// ghost is beside the bot all the way.
std::string StoredGhost() {
  GhostRecording flight;
  for (int i = 0; i <= 6000; ++i) flight.Add(0.85f, 1.2f, 3.4 * i);
  return flight.Encode();
}

void BM_RunFrame(benchmark::State& state) {
  sky::Log::SetConsole(false);
  const auto mode = static_cast<Shadows>(state.range(0));
  const auto ghost = static_cast<Ghost>(state.range(1));
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "skyvane-bench-run";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  sky::SetUserDataDirectory(data);
  sky::PlayerPrefs::Close();
  sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
  if (ghost == kWithGhost) sky::PlayerPrefs::SetString(GamePreferences::BestRunGhostKey, StoredGhost());
  sky::App app;
  if (!sky::bench::OpenBenchWindow(app)) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    sky::Engine engine;
    sky::ProjectSettings::Load();
    auto& rs = engine.GetOrAddSystem<sky::RenderSystem>();
    rs.SetBackend(&app.renderer());
    rs.SetSkipUnchangedFrames(false);
    engine.GetOrAddSystem<bot::RunDirector>();
    engine.GetOrAddSystem<bot::AutoPilot>();
    sky::SceneManager::LoadScene("Gameplay");
    auto frame = [&] {
      app.Frame(nullptr, [&](sky::GlRenderer&, int w, int h) {
        sky::Screen::SetSize(w, h);
        engine.Step(1.0 / 60.0);
        glFinish();
      });
    };
    // Into the run: the track loaded, the bot flying, the first waves out.
    for (int i = 0; i < 600; ++i) frame();
    BlobShadows::SetMode(mode == kShadowMap ? ShadowMode::ShadowMap
                         : mode == kBlob    ? ShadowMode::Blob
                                            : ShadowMode::None);
    for (int i = 0; i < 30; ++i) frame();
    const uint64_t allocsBefore = sky::test::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
      frame();
      ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(sky::test::AllocationCount() - allocsBefore) / std::max<int64_t>(frames, 1);
    state.counters["draws"] = rs.lastStats().drawCalls;
    const GhostRunner* runner = sky::FindObjectOfType<GhostRunner>();
    if (ghost == kWithGhost && !(runner && runner->isFlying())) state.SkipWithError("the ghost is not flying");
    const char* lp = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string(mode == kNone ? "no shadows" : mode == kBlob ? "blob shadows" : "shadow map") +
                   (ghost == kWithGhost ? ", ghost" : "") +
                   (lp ? std::string(", LP_NUM_THREADS=") + lp : ", LP_NUM_THREADS unset"));
    rs.SetBackend(nullptr);
  }
  app.Shutdown();
  sky::PlayerPrefs::Close();
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_RunFrame)
    ->Args({kNone, kNoGhost})
    ->Args({kBlob, kNoGhost})
    ->Args({kShadowMap, kNoGhost})
    ->Args({kBlob, kWithGhost})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(400);

}  // namespace
}  // namespace skyvane
