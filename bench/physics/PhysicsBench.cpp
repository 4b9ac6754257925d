// The physics step and queries on the corridor scene, ours against Bullet. Before timing, both engines fly the
// same run side by side: their query answers are compared (a hit one engine misses counts as a miss), the
// capsule's bumps at tile seams are measured, heap allocations per step of ours are counted, and the engine's
// physics frame (colliders as components) is timed in turns with the bare step it wraps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/physics/BulletCorridor.h"
#include "bench/physics/CorridorScene.h"
#include "bench/physics/EngineCorridor.h"
#include "bench/physics/SkyCorridor.h"
#include "platform/core/Log.h"
#include "platform/physics/Narrowphase.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LinkedModules.h"

namespace sky::bench {
namespace {

const CorridorScene& Scene() {
  static const CorridorScene scene = CorridorScene::Make();
  return scene;
}

constexpr int kWarmSteps = 1500;

SkyCorridor& Sky() {
  static SkyCorridor* c = [] {
    auto* s = new SkyCorridor(Scene());
    for (int i = 0; i < kWarmSteps; ++i) s->Step();
    return s;
  }();
  return *c;
}

BulletCorridor& Bullet() {
  static BulletCorridor* c = [] {
    auto* b = new BulletCorridor(Scene());
    for (int i = 0; i < kWarmSteps; ++i) b->Step();
    return b;
  }();
  return *c;
}

struct Comparison {
  int queries = 0;
  int onlyFirst = 0;   // the first answer hit, the second did not
  int onlySecond = 0;  // the second hit, the first did not
  int apart = 0;       // both hit, at distances more than the tolerance apart
  float worst = 0.0f;  // the largest distance difference where both hit
};

void Compare(const std::vector<float>& first, const std::vector<float>& second, float tolerance, Comparison& c) {
  for (size_t i = 0; i < first.size(); ++i) {
    ++c.queries;
    bool a = first[i] >= 0.0f, b = second[i] >= 0.0f;
    if (a && !b) ++c.onlyFirst;
    if (b && !a) ++c.onlySecond;
    if (a && b) {
      float d = std::fabs(first[i] - second[i]);
      c.worst = std::max(c.worst, d);
      if (d > tolerance) ++c.apart;
    }
  }
}

// The exact answer for each ray of the scene: every solid box tested, no broadphase.
void ExactRays(const CorridorScene& scene, Vector3 anchor, std::vector<float>& out) {
  for (const SceneQuery& q : scene.rays) {
    Vector3 o = CorridorScene::Origin(anchor, q.offset, 0.05f);
    float best = -1.0f;
    for (int i = 0; i < scene.solidCount; ++i) {
      const SceneBox& b = scene.boxes[i];
      float t;
      Vector3 n;
      ShapeGeometry g = ShapeGeometry::Box(b.center, Quaternion::identity(), b.halfExtents);
      if (RayShape(g, o, q.direction, q.length, t, n) && (best < 0.0f || t < best)) best = t;
    }
    out.push_back(best);
  }
}

void Report(const char* what, const Comparison& c) {
  std::printf("  %-28s %6d compared: hit only by the first %d, only by the second %d, apart %d (worst %.4f m)\n",
              what, c.queries, c.onlyFirst, c.onlySecond, c.apart, c.worst);
}

void RunSideBySide() {
  const CorridorScene& scene = Scene();
  SkyCorridor sky(scene);
  BulletCorridor bullet(scene);
  Comparison oursVsExact, bulletVsExact, casts;
  float skyBump = 0.0f, bulletBump = 0.0f;
  float skyRest = 0.0f, bulletRest = 0.0f;
  std::vector<float> a, b, exact;
  a.reserve(128);
  b.reserve(128);
  exact.reserve(128);
  const int steps = 3600;  // three laps of the corridor, 50 gates a lap
  for (int i = 0; i < steps; ++i) {
    sky.Step();
    bullet.Step();
    if (i == 200) {
      skyRest = sky.capsulePosition().y;
      bulletRest = bullet.capsulePosition().y;
    }
    if (i > 200) {
      skyBump = std::max(skyBump, std::fabs(sky.capsulePosition().y - skyRest));
      bulletBump = std::max(bulletBump, std::fabs(bullet.capsulePosition().y - bulletRest));
    }
    if (i % 10 == 0) {
      // Both engines answer the same questions, aimed from our capsule.
      Vector3 anchor = sky.capsulePosition();
      a.clear();
      b.clear();
      exact.clear();
      sky.Rays(anchor, &a);
      bullet.Rays(anchor, &b);
      ExactRays(scene, anchor, exact);
      Compare(a, exact, 1e-4f, oursVsExact);
      Compare(b, exact, 0.05f, bulletVsExact);
      a.clear();
      b.clear();
      sky.BoxCasts(anchor, &a);
      bullet.BoxCasts(anchor, &b);
      Compare(a, b, 0.05f, casts);
    }
  }
  int skyGates = sky.gatesEntered(), bulletGates = bullet.gatesEntered();

  // Heap allocations of ours in steady state: steps, rays and casts, after the run above warmed every buffer.
  uint64_t before = test::AllocationCount();
  const int counted = 1000;
  for (int i = 0; i < counted; ++i) {
    sky.Step();
    sky.Rays(sky.capsulePosition());
    sky.BoxCasts(sky.capsulePosition());
  }
  uint64_t allocations = test::AllocationCount() - before;

  // The same load through the engine's components; allocations per frame cover the whole engine frame.
  EngineCorridor scenes(scene);
  for (int i = 0; i < steps; ++i) scenes.Frame();
  int engineGates = scenes.gatesEntered();
  before = test::AllocationCount();
  for (int i = 0; i < counted; ++i) scenes.Frame();
  uint64_t engineAllocations = test::AllocationCount() - before;

  // The same steps timed in turns, bare world against the engine's frame, so the ratio holds on a busy machine.
  double bareSeconds = 0.0, engineSeconds = 0.0;
  for (int round = 0; round < 20; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) sky.Step();
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) scenes.Frame();
    auto t2 = std::chrono::steady_clock::now();
    bareSeconds += std::chrono::duration<double>(t1 - t0).count();
    engineSeconds += std::chrono::duration<double>(t2 - t1).count();
  }

  std::printf("Side by side over %d steps (%.1f laps of the corridor):\n", steps, steps / 1212.5);
  std::printf("  trigger gates entered        ours %d, Bullet %d, through the engine %d (of %d passed)\n", skyGates,
              bulletGates, engineGates, static_cast<int>(steps * 0.4f / 485.0f * 50.0f));
  Report("rays, ours vs exact", oursVsExact);
  Report("rays, Bullet vs exact", bulletVsExact);
  Report("box casts, ours vs Bullet", casts);
  std::printf("  capsule height off its rest  ours %.6f m, Bullet %.6f m (tile seams and wall hits)\n", skyBump,
              bulletBump);
  std::printf("  our heap allocations         %llu in %d steps with their queries\n",
              static_cast<unsigned long long>(allocations), counted);
  std::printf("  engine frame allocations     %llu in %d frames (colliders as components, calls delivered)\n",
              static_cast<unsigned long long>(engineAllocations), counted);
  std::printf("  engine frame / bare step     %.2f x (%.1f us against %.1f us a step)\n\n", engineSeconds / bareSeconds,
              engineSeconds / 4000.0 * 1e6, bareSeconds / 4000.0 * 1e6);
}

void BM_StepOurs(benchmark::State& state) {
  SkyCorridor& c = Sky();
  for (auto _ : state) c.Step();
}
void BM_StepBullet(benchmark::State& state) {
  BulletCorridor& c = Bullet();
  for (auto _ : state) c.Step();
}
void BM_100RaysOurs(benchmark::State& state) {
  SkyCorridor& c = Sky();
  for (auto _ : state) benchmark::DoNotOptimize(c.Rays(c.capsulePosition()));
  state.SetItemsProcessed(state.iterations() * 100);
}
void BM_100RaysBullet(benchmark::State& state) {
  BulletCorridor& c = Bullet();
  for (auto _ : state) benchmark::DoNotOptimize(c.Rays(c.capsulePosition()));
  state.SetItemsProcessed(state.iterations() * 100);
}
void BM_100BoxCastsOurs(benchmark::State& state) {
  SkyCorridor& c = Sky();
  for (auto _ : state) benchmark::DoNotOptimize(c.BoxCasts(c.capsulePosition()));
  state.SetItemsProcessed(state.iterations() * 100);
}
void BM_100BoxCastsBullet(benchmark::State& state) {
  BulletCorridor& c = Bullet();
  for (auto _ : state) benchmark::DoNotOptimize(c.BoxCasts(c.capsulePosition()));
  state.SetItemsProcessed(state.iterations() * 100);
}
// The whole per-step load: one step, 100 rays and 100 box casts.
void BM_FrameOurs(benchmark::State& state) {
  SkyCorridor& c = Sky();
  uint64_t before = test::AllocationCount();
  for (auto _ : state) {
    c.Step();
    benchmark::DoNotOptimize(c.Rays(c.capsulePosition()));
    benchmark::DoNotOptimize(c.BoxCasts(c.capsulePosition()));
  }
  state.counters["allocs/step"] =
      static_cast<double>(test::AllocationCount() - before) / static_cast<double>(state.iterations());
}
void BM_FrameBullet(benchmark::State& state) {
  BulletCorridor& c = Bullet();
  for (auto _ : state) {
    c.Step();
    benchmark::DoNotOptimize(c.Rays(c.capsulePosition()));
    benchmark::DoNotOptimize(c.BoxCasts(c.capsulePosition()));
  }
}

// One engine frame of one fixed step with the scene as components: sync, step, write back, deliver.
void BM_EngineFrameOurs(benchmark::State& state) {
  static EngineCorridor* c = [] {
    auto* e = new EngineCorridor(Scene());
    for (int i = 0; i < kWarmSteps; ++i) e->Frame();
    return e;
  }();
  for (auto _ : state) c->Frame();
}

BENCHMARK(BM_StepOurs);
BENCHMARK(BM_StepBullet);
BENCHMARK(BM_100RaysOurs);
BENCHMARK(BM_100RaysBullet);
BENCHMARK(BM_100BoxCastsOurs);
BENCHMARK(BM_100BoxCastsBullet);
BENCHMARK(BM_FrameOurs);
BENCHMARK(BM_FrameBullet);
BENCHMARK(BM_EngineFrameOurs);

}  // namespace
}  // namespace sky::bench

int main(int argc, char** argv) {
  sky::Log::SetConsole(false);
  sky::test::RegisterLinkedModules();
  sky::bench::RunSideBySide();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
