// Loopback figures for the realtime client and the room server: a remote call relayed through a room from
// one client to the other, against a frame bounced off a bare WebSocket echo on the same socket library (both
// are client -> server -> client, two hops through one Node process); and the gap between two clients'
// network clocks. The figures are medians and 99th percentiles of single messages, each timed on this
// machine's steady clock from just before it is handed to the client to the moment the receiving side sees
// it, so the benchmark's own bookkeeping stays out of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/realtime/WebSocketLink.h"
#include "tests/support/RoomServices.h"

namespace {

using sky::SteadySeconds;

struct Sink : sky::RealtimeObjectSink {
  int calls = 0;
  double lastSeen = 0;
  void OnRemoteCall(const sky::roommsg::Rpc&) override {
    lastSeen = SteadySeconds();
    ++calls;
  }
  void OnRemoteInstantiate(const sky::roommsg::Instantiate&) override {}
  void OnRemoteDestroy(int32_t, int32_t) override {}
  void OnRemoteTransforms(int32_t, double, const std::vector<sky::roommsg::TransformRecord>&) override {}
};

template <class Pump, class Done>
bool SpinUntil(Pump pump, Done done, double seconds = 10) {
  const double until = SteadySeconds() + seconds;
  while (SteadySeconds() < until) {
    pump();
    if (done()) return true;
  }
  return false;
}

// Two clients in one room, and a link to the echo.
struct Setup {
  std::unique_ptr<sky::test::RoomServer> rooms;
  std::unique_ptr<sky::test::EchoServer> echo;
  std::unique_ptr<sky::RealtimeClient> a, b;
  std::unique_ptr<sky::WebSocketLink> echoLink;
  std::vector<sky::LinkEvent> echoEvents;
  Sink sa, sb;
  bool ok = false;

  void PumpBoth() {
    a->Pump();
    b->Pump();
  }

  Setup() {
    sky::Log::SetConsole(false);
    rooms = std::make_unique<sky::test::RoomServer>();
    echo = std::make_unique<sky::test::EchoServer>();
    if (!rooms->ok() || !echo->ok()) return;
    sky::RealtimeClientOptions o;
    o.serverUrl = rooms->url();
    a = std::make_unique<sky::RealtimeClient>(o);
    b = std::make_unique<sky::RealtimeClient>(o);
    a->SetObjectSink(&sa);
    b->SetObjectSink(&sb);
    a->Connect();
    b->Connect();
    auto pump = [this] { PumpBoth(); };
    if (!SpinUntil(pump, [&] { return a->state() == sky::ClientState::ConnectedToMaster && b->IsConnected(); })) return;
    a->CreateRoom("bench", sky::RoomOptions{});
    if (!SpinUntil(pump, [&] { return a->InRoom(); })) return;
    sky::RoomInfo r;
    r.Id = a->Room()->Id;
    b->JoinRoom(r);
    if (!SpinUntil(pump, [&] { return b->InRoom() && a->Room()->PlayerCount() == 2; })) return;
    // Let the clock samples of joining go by, so they do not share the sockets with the first samples.
    SpinUntil(pump, [&] { return a->clock().samples() >= 8 && b->clock().samples() >= 8; });

    echoLink = std::make_unique<sky::WebSocketLink>();
    echoLink->Open("127.0.0.1", echo->port(), "/");
    bool opened = false;
    SpinUntil([] {}, [&] {
      echoLink->Poll(echoEvents);
      for (const sky::LinkEvent& e : echoEvents) opened = opened || e.kind == sky::LinkEvent::Kind::Opened;
      return opened;
    });
    ok = opened;
  }

  // One frame to the echo and back; seconds from hand-over to seeing it again.
  double EchoOnce(const std::string& frame) {
    const double sent = SteadySeconds();
    echoLink->Send(frame);
    double seen = 0;
    SpinUntil([] {}, [&] {
      if (echoLink->Poll(echoEvents) == 0) return false;
      seen = SteadySeconds();
      return true;
    });
    return seen > 0 ? seen - sent : NAN;
  }

  // One remote call from A to B through the room.
  double RelayOnce() {
    const int before = sb.calls;
    const double sent = SteadySeconds();
    a->SendRpc(5, "Ping", {}, /*Others*/ 1);
    const bool arrived = SpinUntil([this] { PumpBoth(); }, [&] { return sb.calls > before; });
    return arrived ? sb.lastSeen - sent : NAN;
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p / 100.0 * v.size())) - (p > 0 ? 1 : 0));
  return v[at];
}

// Echo and relay samples taken turn about, so both see the machine in the same state. Paced to one message
// of each kind every 8 ms: the room removes a client that sends more than 200 messages a second, and a quiet
// socket between samples is what a latency figure should measure.
void BM_RelayAgainstRawEcho(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("room server or echo not running (npm ci in services/rooms?)");
  const std::string frame(24, '\x11');
  std::vector<double> echo, relay;
  echo.reserve(static_cast<size_t>(state.max_iterations));
  relay.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    const double e = s.EchoOnce(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    const double r = s.RelayOnce();
    if (std::isnan(e) || std::isnan(r)) return state.SkipWithError("a message did not come back");
    echo.push_back(e);
    relay.push_back(r);
    state.SetIterationTime(r);
  }
  const double e50 = Percentile(echo, 50), r50 = Percentile(relay, 50);
  state.counters["echo_p50_us"] = e50 * 1e6;
  state.counters["echo_p99_us"] = Percentile(echo, 99) * 1e6;
  state.counters["relay_p50_us"] = r50 * 1e6;
  state.counters["relay_p99_us"] = Percentile(relay, 99) * 1e6;
  state.counters["relay_over_echo_p50"] = r50 / e50;
}
BENCHMARK(BM_RelayAgainstRawEcho)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1500);

// The gap between the two clients' network clocks once each has its samples.
void BM_ClockAgreement(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ok) return state.SkipWithError("room server not running");
  SpinUntil([&] { s.PumpBoth(); }, [&] { return s.a->clock().samples() >= 8 && s.b->clock().samples() >= 8; });
  double worst = 0;
  for (auto _ : state) {
    worst = std::max(worst, std::fabs(s.a->clock().offset() - s.b->clock().offset()));
    s.PumpBoth();
  }
  state.counters["offset_gap_ms"] = worst * 1000;
  state.counters["delay_a_ms"] = s.a->clock().delay() * 1000;
}
BENCHMARK(BM_ClockAgreement)->Iterations(1000);

}  // namespace
