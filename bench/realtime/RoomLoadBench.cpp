// How many two-player rooms one room-server process carries with both players sending their transform 20 times
// a second (one binary batch per client per tick, as the game's session sends it), and what that costs in
// latency: for each room count, fresh servers, every client connected, in its room and owning one networked
// view, then a warm-up and a measured window. Latency is one relay, from the sender's network clock at the
// send to the receiver's network clock at the frame's arrival on its network thread (the two clocks agree to
// a fraction of a millisecond), so the harness's own pumping stays out of the figure.
//   bench_rooms_load [--rooms 250,500,1000] [--seconds 10] [--warmup 3] [--processes 1|2] [--threads 8]
//                    [--server-cpus 14,13] [--priority -10] [--hz 20]
// --server-cpus pins each server process to its own CPUs (a comma between processes, a range such as 12-13
// within one), so on a shared machine the figure is what the server can do, not what it was left. The kernel
// shares a busy machine out between sessions, not processes; --priority runs each server in a session of its
// own and sets that session's and this program's nice value (negative values need root), so a pinned server
// holds its CPU against the other sessions' work. --hz 0 holds the rooms without sending: what rooms cost the
// server while nobody moves.
// With --processes 2 the rooms are spread over two servers that share Redis: each room is created through one
// and joined through the other, so every join goes through the shared matchmaking.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/realtime/WebSocketLink.h"
#include "tests/support/RoomServices.h"

namespace {

using sky::SteadySeconds;

struct Options {
  std::vector<int> rooms = {250, 500, 1000};
  double seconds = 10;
  double warmup = 3;
  int processes = 1;
  int threads = 8;
  std::vector<std::string> serverCpus;
  std::string priority;
  double hz = 20;
};

constexpr double kSetupSeconds = 90;

// One client's ear: the latency of every batch it hears while the window is open.
struct Ear : sky::RealtimeObjectSink {
  sky::RealtimeClient* client = nullptr;
  std::vector<double>* latencies = nullptr;
  const std::atomic<bool>* recording = nullptr;
  int64_t heard = 0;
  void OnRemoteCall(const sky::roommsg::Rpc&) override {}
  void OnRemoteInstantiate(const sky::roommsg::Instantiate&) override {}
  void OnRemoteDestroy(int32_t, int32_t) override {}
  void OnRemoteTransforms(int32_t, double sendTime, const std::vector<sky::roommsg::TransformRecord>&) override {
    if (!recording->load(std::memory_order_relaxed)) return;
    ++heard;
    latencies->push_back(client->clock().ServerTimeAt(client->frameArrival()) - sendTime);
  }
};

struct Racer {
  std::unique_ptr<sky::RealtimeClient> client;
  Ear ear;
  int32_t view = 0;
  double nextSend = 0;
  int64_t sent = 0;
};

// One thread's share of the rooms: it sets them up, drives them and keeps their figures.
class Worker {
 public:
  Worker(int index, int pairs, double hz, const std::vector<std::string>& urls, const std::atomic<bool>& recording)
      : index_(index),
        sendInterval_(hz > 0 ? 1.0 / hz : 0),
        recording_(recording),
        net_(std::make_shared<sky::NetworkThread>()) {
    latencies_.reserve(static_cast<size_t>(pairs) * 2 * 20 * 30);
    racers_.resize(static_cast<size_t>(pairs) * 2);
    for (size_t i = 0; i < racers_.size(); ++i) {
      const size_t pair = i / 2;
      sky::RealtimeClientOptions o;
      // The creator goes through one process and the joiner through the next, so joins cross processes.
      o.serverUrl = urls[(pair + i % 2) % urls.size()];
      o.thread = net_;
      Racer& r = racers_[i];
      r.client = std::make_unique<sky::RealtimeClient>(o);
      r.ear.client = r.client.get();
      r.ear.latencies = &latencies_;
      r.ear.recording = &recording_;
      r.client->SetObjectSink(&r.ear);
    }
  }

  bool SetUp() {
    for (Racer& r : racers_) r.client->Connect();
    if (!PumpUntil([](Racer& r) { return r.client->state() == sky::ClientState::ConnectedToMaster; })) {
      return Fail("connect");
    }
    for (size_t i = 0; i < racers_.size(); i += 2) {
      racers_[i].client->CreateRoom("load " + std::to_string(index_) + "-" + std::to_string(i / 2), sky::RoomOptions{});
    }
    if (!PumpUntil([](Racer& r) { return r.client->InRoom() || r.client->state() == sky::ClientState::ConnectedToMaster; },
                   /*creatorsOnly=*/true)) {
      return Fail("create");
    }
    for (size_t i = 0; i < racers_.size(); i += 2) {
      const sky::JoinedRoom* room = racers_[i].client->Room();
      if (!room) return Fail("create");
      sky::RoomInfo info;
      info.Id = room->Id;
      racers_[i + 1].client->JoinRoom(info);
    }
    if (!PumpUntil([](Racer& r) { return r.client->InRoom() && r.client->Room()->PlayerCount() == 2; })) {
      return Fail("join");
    }
    std::mt19937 rng(static_cast<unsigned>(index_ + 1));
    std::uniform_real_distribution<double> phase(0.0, sendInterval_);
    const double now = SteadySeconds();
    for (Racer& r : racers_) {
      r.view = r.client->AllocateViewIds(1);
      sky::roommsg::Instantiate inst;
      inst.prefab = "Racer";
      inst.viewId = r.view;
      r.client->SendInstantiate(inst);
      r.nextSend = now + 0.5 + phase(rng);
    }
    return true;
  }

  // Sends on schedule and hears until `until` (steady seconds).
  void Drive(double until) {
    sky::roommsg::TransformRecord record;
    while (SteadySeconds() < until) {
      const double now = SteadySeconds();
      for (Racer& r : racers_) {
        r.client->Pump();
        if (sendInterval_ > 0 && now >= r.nextSend) {
          record.viewId = r.view;
          record.position = {0.25f, 0.0f, static_cast<float>(now)};
          r.client->QueueTransform(record);
          r.client->FlushTransforms();
          if (recording_.load(std::memory_order_relaxed)) ++r.sent;
          r.nextSend += sendInterval_;
          // A tick missed by a whole interval is not made up: a real client sends one batch a frame.
          if (r.nextSend < now) r.nextSend = now + sendInterval_;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  void TearDown() {
    for (Racer& r : racers_) r.client->Disconnect();
    const double until = SteadySeconds() + 1.0;
    while (SteadySeconds() < until) {
      for (Racer& r : racers_) r.client->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    racers_.clear();
  }

  const std::vector<double>& latencies() const { return latencies_; }
  int64_t sent() const {
    int64_t n = 0;
    for (const Racer& r : racers_) n += r.sent;
    return n;
  }
  int64_t heard() const {
    int64_t n = 0;
    for (const Racer& r : racers_) n += r.ear.heard;
    return n;
  }
  int64_t dropped() const {
    int64_t n = 0;
    for (const Racer& r : racers_) n += r.client->state() == sky::ClientState::InRoom ? 0 : 1;
    return n;
  }
  const std::string& failure() const { return failure_; }

 private:
  template <class Done>
  bool PumpUntil(Done done, bool creatorsOnly = false) {
    const double until = SteadySeconds() + kSetupSeconds;
    while (SteadySeconds() < until) {
      bool all = true;
      for (size_t i = 0; i < racers_.size(); ++i) {
        racers_[i].client->Pump();
        if ((!creatorsOnly || i % 2 == 0) && !done(racers_[i])) all = false;
      }
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool Fail(const char* step) {
    failure_ = std::string("worker ") + std::to_string(index_) + ": " + step + " did not finish";
    return false;
  }

  int index_;
  double sendInterval_;
  const std::atomic<bool>& recording_;
  std::shared_ptr<sky::NetworkThread> net_;
  std::vector<Racer> racers_;
  std::vector<double> latencies_;
  std::string failure_;
};

// What a process has used so far: CPU seconds in user space and in the kernel, and the seconds its main thread
// (Node's event loop) waited, runnable, for a CPU: on a shared machine, what tells a server that had nothing to
// do from one that was not given a core.
struct ProcessTimes {
  double user = 0, system = 0, waited = 0;
  static ProcessTimes Of(pid_t pid) {
    ProcessTimes t;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(stat.substr(close + 2));
      std::string skip;
      for (int i = 3; i < 14; ++i) fields >> skip;
      fields >> t.user >> t.system;
      t.user /= static_cast<double>(sysconf(_SC_CLK_TCK));
      t.system /= static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    double running = 0;
    sched >> running >> t.waited;
    t.waited /= 1e9;
    return t;
  }
};

// Seconds each of this program's threads has waited, runnable, for a CPU, by thread id: whether the load
// generator itself was held back. Threads come and go (name look-ups), so a window counts those it saw at both
// ends.
std::map<std::string, double> GeneratorWaitSeconds() {
  std::map<std::string, double> waited;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream sched(task.path() / "schedstat");
    double running = 0, wait = 0;
    if (sched >> running >> wait) waited[task.path().filename().string()] = wait / 1e9;
  }
  return waited;
}

double WaitedBetween(const std::map<std::string, double>& before, const std::map<std::string, double>& after) {
  double waited = 0;
  for (const auto& [tid, seconds] : after) {
    const auto was = before.find(tid);
    if (was != before.end()) waited += seconds - was->second;
  }
  return waited;
}

// "a,b" of one figure per server, as whole percents of the window.
template <class Figure>
std::string PercentList(const std::vector<ProcessTimes>& before, const std::vector<ProcessTimes>& after,
                        double window, Figure figure) {
  std::string list;
  for (size_t p = 0; p < before.size(); ++p) {
    const double share = (figure(after[p]) - figure(before[p])) / window * 100.0;
    list += (p ? "," : "") + std::to_string(static_cast<int>(std::lround(share)));
  }
  return list;
}

// The nice value of the scheduling group of a session (the one `pid` leads, or "self"'s).
void SetSessionNice(const std::string& pid, const std::string& nice) {
  std::ofstream group("/proc/" + pid + "/autogroup");
  group << nice << std::flush;
  if (!group) std::fprintf(stderr, "could not set the nice value of %s's session to %s\n", pid.c_str(), nice.c_str());
}

double Percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return NAN;
  const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
  const size_t at = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size()))) - 1;
  return sorted[at];
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) return false;
    ++i;
    if (a == "--rooms") {
      o.rooms.clear();
      std::stringstream list(v);
      for (std::string item; std::getline(list, item, ',');) o.rooms.push_back(std::atoi(item.c_str()));
    } else if (a == "--seconds") {
      o.seconds = std::atof(v);
    } else if (a == "--warmup") {
      o.warmup = std::atof(v);
    } else if (a == "--processes") {
      o.processes = std::atoi(v);
    } else if (a == "--threads") {
      o.threads = std::atoi(v);
    } else if (a == "--priority") {
      o.priority = v;
    } else if (a == "--hz") {
      o.hz = std::atof(v);
    } else if (a == "--server-cpus") {
      std::stringstream list(v);
      for (std::string item; std::getline(list, item, ',');) o.serverCpus.push_back(item);
    } else {
      return false;
    }
  }
  return !o.rooms.empty() && o.seconds > 0 && o.processes >= 1 && o.processes <= 4 && o.threads >= 1 && o.hz >= 0;
}

// One room count: fresh servers, set-up, warm-up, the measured window, and a line of figures.
bool RunLevel(const Options& o, int rooms) {
  std::unique_ptr<sky::test::RedisServer> redis;
  if (o.processes > 1) {
    redis = std::make_unique<sky::test::RedisServer>();
    if (!redis->ok()) {
      std::fprintf(stderr, "redis-server did not start\n");
      return false;
    }
  }
  std::vector<std::unique_ptr<sky::test::RoomServer>> servers;
  std::vector<std::string> urls;
  for (int p = 0; p < o.processes; ++p) {
    std::vector<std::string> launcher;
    if (!o.serverCpus.empty()) {
      launcher = {"taskset", "-c", o.serverCpus[static_cast<size_t>(p) % o.serverCpus.size()]};
    }
    if (!o.priority.empty()) launcher.push_back("setsid");
    servers.push_back(std::make_unique<sky::test::RoomServer>(redis ? redis->socket() : "", launcher));
    if (!servers.back()->ok()) {
      std::fprintf(stderr, "the room server did not start (npm ci in services/rooms?)\n");
      return false;
    }
    if (!o.priority.empty()) SetSessionNice(std::to_string(servers.back()->process().pid()), o.priority);
    urls.push_back(servers.back()->url());
  }

  std::atomic<bool> recording{false};
  std::vector<std::unique_ptr<Worker>> workers;
  const int threads = std::min(o.threads, rooms);
  for (int t = 0; t < threads; ++t) {
    const int pairs = rooms / threads + (t < rooms % threads ? 1 : 0);
    workers.push_back(std::make_unique<Worker>(t, pairs, o.hz, urls, recording));
  }

  std::atomic<int> ready{0};
  std::atomic<bool> failed{false};
  const double setUpStarted = SteadySeconds();
  std::atomic<double> start{0};
  std::vector<std::thread> running;
  for (auto& w : workers) {
    running.emplace_back([&, worker = w.get()] {
      if (!worker->SetUp()) failed = true;
      ++ready;
      while (start.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (failed) return;
      worker->Drive(start.load() + o.warmup + o.seconds);
    });
  }
  while (ready.load() < threads) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double setUpSeconds = SteadySeconds() - setUpStarted;
  start = SteadySeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(o.warmup));
  std::vector<ProcessTimes> before, after;
  for (auto& s : servers) before.push_back(ProcessTimes::Of(s->process().pid()));
  const ProcessTimes benchBefore = ProcessTimes::Of(getpid());
  const std::map<std::string, double> generatorWaitBefore = GeneratorWaitSeconds();
  recording = true;
  const double windowStarted = SteadySeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
  recording = false;
  const double window = SteadySeconds() - windowStarted;
  for (auto& s : servers) after.push_back(ProcessTimes::Of(s->process().pid()));
  const ProcessTimes benchAfter = ProcessTimes::Of(getpid());
  const double generatorWait = WaitedBetween(generatorWaitBefore, GeneratorWaitSeconds()) / window * 100.0;
  const double benchCpu =
      (benchAfter.user + benchAfter.system - benchBefore.user - benchBefore.system) / window * 100.0;
  const std::string cpu = PercentList(before, after, window, [](const ProcessTimes& t) { return t.user + t.system; });
  const std::string kernel = PercentList(before, after, window, [](const ProcessTimes& t) { return t.system; });
  const std::string waited = PercentList(before, after, window, [](const ProcessTimes& t) { return t.waited; });
  for (std::thread& t : running) t.join();

  if (failed) {
    for (auto& w : workers) {
      if (!w->failure().empty()) std::fprintf(stderr, "%s\n", w->failure().c_str());
    }
    return false;
  }
  std::vector<double> all;
  int64_t sent = 0, heard = 0, dropped = 0;
  for (auto& w : workers) {
    all.insert(all.end(), w->latencies().begin(), w->latencies().end());
    sent += w->sent();
    heard += w->heard();
    dropped += w->dropped();
  }
  std::sort(all.begin(), all.end());
  const double p50 = Percentile(all, 50) * 1000, p99 = Percentile(all, 99) * 1000;
  const double worst = all.empty() ? NAN : all.back() * 1000;
  std::printf("%6d rooms %5d clients  set-up %5.1f s  relayed %7.0f/s  heard/sent %6.2f%%  dropped %3lld"
              "  latency p50 %6.2f ms  p99 %7.2f ms  max %7.2f ms  server cpu %s%% (kernel %s%%, waited %s%%)  load generator cpu %.0f%% (waited %.0f%%)"
              "  %s\n",
              rooms, rooms * 2, setUpSeconds, static_cast<double>(heard) / window,
              sent ? 100.0 * static_cast<double>(heard) / static_cast<double>(sent) : 0.0,
              static_cast<long long>(dropped), p50, p99, worst, cpu.c_str(), kernel.c_str(), waited.c_str(), benchCpu, generatorWait, all.empty() ? "nothing relayed" : p99 < 20.0 ? "ok" : "over 20 ms");
  std::fflush(stdout);
  for (auto& w : workers) w->TearDown();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bench_rooms_load [--rooms N,N,...] [--seconds S] [--warmup S] [--processes 1|2] "
                 "[--threads T] [--server-cpus LIST,LIST] [--priority NICE] [--hz HZ]\n");
    return 2;
  }
  sky::Log::SetEnabled(false);
  if (!o.priority.empty()) SetSessionNice("self", o.priority);
  // Two sockets a client and a few for each server: more than the usual soft limit at a thousand rooms.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::printf("room load: %d process(es)%s, %g Hz transform batches from both players, %.0f s measured after %.0f s\n",
              o.processes, o.processes > 1 ? " sharing Redis" : "", o.hz, o.seconds, o.warmup);
  for (int rooms : o.rooms) {
    if (!RunLevel(o, rooms)) return 1;
  }
  return 0;
}
