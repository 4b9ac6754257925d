// Frame cost of the corridor showcase (2000 meshes) at 1280x720 through the real SDL + GL path, offscreen on
// Mesa llvmpipe. Run once with LP_NUM_THREADS pinned (e.g. 2) and once without to compare. Also counts heap
// allocations per steady frame, which should be zero.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/support/BenchWindow.h"
#include "platform/app/App.h"
#include "platform/app/CorridorShowcase.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "tests/support/AllocationCounter.h"

namespace sky {
namespace {

void BM_CorridorFrame(benchmark::State& state) {
  Log::SetConsole(false);
  App app;
  if (!bench::OpenBenchWindow(app)) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Engine engine;
    auto& rs = engine.GetOrAddSystem<RenderSystem>();
    rs.SetBackend(&app.renderer());
    // The showcase stands still: every frame is drawn, as if it moved.
    rs.SetSkipUnchangedFrames(false);
    CorridorShowcaseOptions opts;
    opts.meshCount = static_cast<int>(state.range(0));
    RegisterCorridorShowcase(opts);
    SceneManager::LoadScene(kCorridorShowcaseScene);
    engine.Step(1.0 / 60.0);
    // Second argument 1: the far plane reaches past the end, so every mesh is drawn (fog still hides it).
    if (state.range(1) == 1 && Camera::main()) Camera::main()->farClipPlane = 5000;
    auto frame = [&] {
      app.Frame(nullptr, [&](GlRenderer&, int w, int h) {
        Screen::SetSize(w, h);
        engine.Step(1.0 / 60.0);
        // llvmpipe renders asynchronously: wait for the pixels so the figure is the real frame cost.
        glFinish();
      });
    };
    for (int i = 0; i < 10; ++i) frame();  // shader compile, uploads, buffer growth
    uint64_t allocsBefore = test::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
      frame();
      ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(test::AllocationCount() - allocsBefore) / std::max<int64_t>(frames, 1);
    state.counters["draws"] = rs.lastStats().drawCalls;
    state.counters["instances"] = rs.lastStats().instances;
    state.counters["culled"] = rs.lastCulled();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    const char* lp = std::getenv("LP_NUM_THREADS");
    state.SetLabel(lp ? std::string("LP_NUM_THREADS=") + lp : "LP_NUM_THREADS unset");
    rs.SetBackend(nullptr);
  }
  app.Shutdown();
}
BENCHMARK(BM_CorridorFrame)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
}  // namespace sky
