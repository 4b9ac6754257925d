// Frame cost of the tween step with 1000 live tweens, and heap allocations per frame (the goal is none).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/tween/DOTween.h"
#include "platform/tween/TransformTweens.h"
#include "tests/support/AllocationCounter.h"

namespace sky {
namespace {

constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct Body {
  Vector3 position;
  Quaternion rotation;
  float fill = 1.0f;
  int updates = 0;
};

// Endless float tweens: the simplest live load.
void BM_Update1000Floats(benchmark::State& state) {
  Log::SetConsole(false);
  TweenManager m(kTweens);
  std::vector<float> values(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[i];
    m.To<float>([v] { return *v; }, [v](float x) { *v = x; }, 68.0f, 2.0f + 0.001f * i)
        .SetEase(Ease::InOutFlash)
        .SetLoops(-1, LoopType::Yoyo)
        .SetTarget(v);
  }
  m.Update(kFrame, kFrame);
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) {
    m.Update(kFrame, kFrame);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(test::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["tweens"] = m.ActiveCount();
}
BENCHMARK(BM_Update1000Floats);

// The game's mix: moves, rotations, linear paths and fills, with update callbacks and live-target checks.
void BM_Update1000Mixed(benchmark::State& state) {
  Log::SetConsole(false);
  TweenManager m(kTweens);
  std::vector<Body> bodies(kTweens);
  const Vector3 waypoints[] = {{0, 0, 5}, {2, 1, 10}, {0, 2, 15}, {-2, 1, 20}};
  for (int i = 0; i < kTweens; ++i) {
    Body* b = &bodies[i];
    auto alive = [b] { return b != nullptr; };
    switch (i % 4) {
      case 0:
        m.To<Vector3>([b] { return b->position; }, [b](Vector3 p) { b->position = p; }, Vector3{1, 2, 3}, 1.5f)
            .SetEase(Ease::InOutQuad)
            .SetLoops(-1, LoopType::Yoyo)
            .SetTarget(TweenTarget(b, alive));
        break;
      case 1:
        m.Rotate([b] { return b->rotation; }, [b](Quaternion q) { b->rotation = q; }, {0, 75, 20}, 0.7f,
                 RotateMode::Fast)
            .SetLoops(-1, LoopType::Yoyo)
            .SetTarget(TweenTarget(b, alive));
        break;
      case 2:
        m.Path([b] { return b->position; }, [b](Vector3 p) { b->position = p; }, waypoints, 4, 3.0f,
               PathType::Linear, PathMode::Full3D, 10)
            .SetLoops(-1, LoopType::Restart)
            .SetTarget(TweenTarget(b, alive));
        break;
      default:
        m.To<float>([b] { return b->fill; }, [b](float f) { b->fill = f; }, 0.0f, 5.0f)
            .SetEase(Ease::Linear)
            .SetLoops(-1)
            .SetTarget(TweenTarget(b, alive))
            .OnUpdate([b] { ++b->updates; });
        break;
    }
  }
  m.Update(kFrame, kFrame);
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) {
    m.Update(kFrame, kFrame);
    benchmark::DoNotOptimize(bodies.data());
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(test::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Update1000Mixed);

// Churn: every frame some tweens finish and as many new ones start (coins collected, bars restarted).
void BM_ChurnFrame(benchmark::State& state) {
  Log::SetConsole(false);
  TweenManager m(kTweens + 64);
  std::vector<Body> bodies(kTweens);
  int next = 0;
  auto spawn = [&] {
    Body* b = &bodies[next];
    next = (next + 1) % kTweens;
    m.To<Vector3>([b] { return b->position; }, [b](Vector3 p) { b->position = p; }, Vector3{0, 0, 1}, 0.5f)
        .SetRelative()
        .SetTarget(b)
        .OnComplete([b] { ++b->updates; });
  };
  // 30 new tweens a frame with 0.5 s each keeps about 1000 alive at 60 frames a second.
  for (int f = 0; f < 60; ++f) {
    for (int i = 0; i < 30; ++i) spawn();
    m.Update(kFrame, kFrame);
  }
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) spawn();
    m.Update(kFrame, kFrame);
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(test::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["tweens"] = m.ActiveCount();
}
BENCHMARK(BM_ChurnFrame);

// 1000 obstacles moving on real transforms through the shortcuts: liveness checks against the object
// registry and world-position writes included. Only the tween step is timed, not the rest of the frame.
void BM_Update1000Transforms(benchmark::State& state) {
  Log::SetConsole(false);
  Engine engine;
  TweenManager& m = TweenManager::Instance();
  m.Reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    GameObject* go = GameObject::Create("obstacle");
    go->transform()->set_position({static_cast<float>(i % 3) - 1.0f, 1.0f, 9.0f * static_cast<float>(i)});
    switch (i % 3) {
      case 0: DOMoveY(go->transform(), 4.0f, 1.2f).SetEase(Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo); break;
      case 1: DOLocalMove(go->transform(), {1, 2, 9.0f * i}, 0.8f).SetEase(Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo); break;
      default: DOLocalRotate(go->transform(), {0, 90, 20}, 0.6f).SetLoops(-1, LoopType::Yoyo); break;
    }
  }
  m.Update(kFrame, kFrame);
  const uint64_t before = test::AllocationCount();
  for (auto _ : state) m.Update(kFrame, kFrame);
  state.counters["allocs_per_frame"] =
      static_cast<double>(test::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["tweens"] = m.ActiveCount();
}
BENCHMARK(BM_Update1000Transforms);

}  // namespace
}  // namespace sky
