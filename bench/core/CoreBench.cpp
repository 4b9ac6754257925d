// Kernel costs: a frame with many behaviours, routine resumes, Instantiate of a prefab-sized tree, and heap
// allocations per frame in steady play (the goal is none).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/Core.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Measures engine overhead with behaviours that do almost no work of their own, so that the time
// is mostly dispatch, routine resumption or cloning. The benchmarks fill a fresh engine with
// objects, and those that step it run a few frames first to get start-up work out of the timed
// loop. The frame and routine cases report items processed, which gives a rate per behaviour or
// routine, while the steady-play case reports allocations.
class Spinner : public sky::Behaviour {
 public:
  float angle = 0;
  void Update() override { angle += sky::Time::deltaTime() * 90.0f; }
};

// Tick counts before its first suspension and resumes on the next frame each time. Wait counts
// only after a pause of 0.05 s, about three frames at 1/60 s.
class Ticker : public sky::Behaviour {
 public:
  int ticks = 0;
  sky::Routine Tick() {
    for (;;) {
      ++ticks;
      co_await sky::NextFrame();
    }
  }
  sky::Routine Wait() {
    for (;;) {
      co_await sky::WaitForSeconds(0.05f);
      ++ticks;
    }
  }
};

class Linked : public sky::Behaviour {
 public:
  sky::Ref<sky::GameObject> other;
  float value = 1;
  void Fields(sky::FieldVisitor& v) override {
    v("other", other);
    v("value", value);
  }
};

// The engine is held by pointer so that it can be built in the constructor body, after console
// logging is off; a plain member would be constructed before that.
struct QuietEngine {
  QuietEngine() {
    sky::Log::SetConsole(false);
    engine = std::make_unique<sky::Engine>();
  }
  std::unique_ptr<sky::Engine> engine;
};

void BM_FrameWith10000Behaviours(benchmark::State& state) {
  QuietEngine q;
  for (int i = 0; i < 10000; ++i) sky::GameObject::Create("s")->AddComponent<Spinner>();
  q.engine->Run(3, 1.0 / 60.0);
  for (auto _ : state) q.engine->Step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10000Behaviours)->Unit(benchmark::kMicrosecond);

void BM_RoutineResume(benchmark::State& state) {
  QuietEngine q;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* t = sky::GameObject::Create("t")->AddComponent<Ticker>();
    t->StartCoroutine(t->Tick());
  }
  q.engine->Run(3, 1.0 / 60.0);
  for (auto _ : state) q.engine->Step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineResume)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Instantiate50ObjectPrefab(benchmark::State& state) {
  QuietEngine q;
  sky::GameObject* root = sky::GameObject::Create("Prefab");
  root->SetActive(false);
  sky::Transform* parent = root->transform();
  for (int i = 0; i < 49; ++i) {
    // Makes seven chains of seven: part 0 hangs from the root, parts 1 to 6 each from the one
    // before, and part 7 from the root again. With the root that is 50 objects.
    auto* go = sky::GameObject::Create("part", i % 7 == 0 ? root->transform() : parent);
    auto* l = go->AddComponent<Linked>();
    l->other = root;
    go->AddComponent<Spinner>();
    parent = go->transform();
    if (i % 7 == 6) parent = root->transform();
  }
  std::vector<sky::GameObject*> made;
  for (auto _ : state) {
    made.push_back(sky::Instantiate(root, sky::Vector3{0, 0, 10}, sky::Quaternion::identity()));
    if (made.size() == 256) {
      state.PauseTiming();
      // Destroyed at once because no Step runs in this loop to finish a deferred destroy. Batches
      // of 256 limit the live clones to 12,800 objects, and the cleanup is not timed.
      for (auto* m : made) sky::DestroyImmediate(m);
      made.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_Instantiate50ObjectPrefab)->Unit(benchmark::kMicrosecond);

// Steady play: behaviours updating, routines waiting and resuming, objects moved and toggled the way a
// pool recycles them. Reports heap allocations per frame.
void BM_SteadyStateAllocationsPerFrame(benchmark::State& state) {
  QuietEngine q;
  std::vector<sky::GameObject*> pooled;
  for (int i = 0; i < 500; ++i) {
    auto* go = sky::GameObject::Create("pooled");
    go->AddComponent<Spinner>();
    auto* t = go->AddComponent<Ticker>();
    t->StartCoroutine(t->Wait());
    pooled.push_back(go);
  }
  q.engine->Run(10, 1.0 / 60.0);
  uint64_t allocations = 0;
  int64_t frames = 0;
  size_t cursor = 0;
  for (auto _ : state) {
    allocations += sky::test::CountAllocations([&] {
      // recycle a few objects per frame: deactivate, move, reactivate (routines restart on enable)
      for (int k = 0; k < 5; ++k) {
        // Five of 500 objects per frame, so the same one comes round again after 100 frames.
        sky::GameObject* go = pooled[cursor++ % pooled.size()];
        go->SetActive(false);
        // cursor has already advanced, so the new position differs from the object's last one.
        go->transform()->set_position({0, 0, static_cast<float>(cursor)});
        go->SetActive(true);
        auto* t = go->GetComponent<Ticker>();
        t->StartCoroutine(t->Wait());
      }
      q.engine->Step(1.0 / 60.0);
    });
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_SteadyStateAllocationsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
