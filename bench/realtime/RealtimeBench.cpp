// Loopback figures for the realtime client and the room server: the round trip of a remote call relayed
// through a room (there and back, two relays), the round trip of the server's own ping echo on the same
// kind of socket, and the gap between two clients' network clocks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "platform/core/Log.h"
#include "platform/realtime/ColyseusFrames.h"
#include "platform/realtime/RealtimeClient.h"
#include "tests/support/RoomServices.h"

namespace {

struct Sink : sky::RealtimeObjectSink {
  int calls = 0;
  void OnRemoteCall(const sky::roommsg::Rpc&) override { ++calls; }
  void OnRemoteInstantiate(const sky::roommsg::Instantiate&) override {}
  void OnRemoteDestroy(int32_t, int32_t) override {}
  void OnRemoteTransforms(int32_t, double, const std::vector<sky::roommsg::TransformRecord>&) override {}
};

struct Pair {
  std::unique_ptr<sky::test::RoomServer> server;
  std::unique_ptr<sky::RealtimeClient> a, b;
  Sink sa, sb;
  bool ok = false;

  template <class F>
  bool Until(F done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      a->Pump();
      b->Pump();
      if (done()) return true;
    }
    return false;
  }

  Pair() {
    sky::Log::SetConsole(false);
    server = std::make_unique<sky::test::RoomServer>();
    if (!server->ok()) return;
    sky::RealtimeClientOptions o;
    o.serverUrl = server->url();
    a = std::make_unique<sky::RealtimeClient>(o);
    b = std::make_unique<sky::RealtimeClient>(o);
    a->SetObjectSink(&sa);
    b->SetObjectSink(&sb);
    a->Connect();
    b->Connect();
    if (!Until([&] { return a->state() == sky::ClientState::ConnectedToMaster && b->IsConnected(); })) return;
    a->CreateRoom("bench", sky::RoomOptions{});
    if (!Until([&] { return a->InRoom(); })) return;
    sky::RoomInfo r;
    r.Id = a->Room()->Id;
    b->JoinRoom(r);
    ok = Until([&] { return b->InRoom() && a->Room()->PlayerCount() == 2; });
  }
};

Pair& Shared() {
  static Pair pair;
  return pair;
}

// A → room → B, then B → room → A: two relays per iteration. Paced below the server's per-client message
// limit (200 a second), which would otherwise remove the sender.
void BM_RoomRelayRoundTrip(benchmark::State& state) {
  Pair& p = Shared();
  if (!p.ok) return state.SkipWithError("room server not running");
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    state.ResumeTiming();
    const int a0 = p.sa.calls, b0 = p.sb.calls;
    p.a->SendRpc(5, "Ping", {}, 1);
    p.Until([&] { return p.sb.calls > b0; });
    p.b->SendRpc(5, "Pong", {}, 1);
    p.Until([&] { return p.sa.calls > a0; });
  }
}
BENCHMARK(BM_RoomRelayRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

// The gap between the two clients' network clocks once each has its samples.
void BM_ClockAgreement(benchmark::State& state) {
  Pair& p = Shared();
  if (!p.ok) return state.SkipWithError("room server not running");
  p.Until([&] { return p.a->clock().samples() >= 8 && p.b->clock().samples() >= 8; });
  double worst = 0;
  for (auto _ : state) {
    worst = std::max(worst, std::fabs(p.a->clock().offset() - p.b->clock().offset()));
    p.a->Pump();
    p.b->Pump();
  }
  state.counters["offset_gap_ms"] = worst * 1000;
  state.counters["delay_a_ms"] = p.a->clock().delay() * 1000;
}
BENCHMARK(BM_ClockAgreement)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
