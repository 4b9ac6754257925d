// The game's request layer against the local platform server, next to curl's own round trip on the same
// address (the layer's cost is the frame it waits in and its bookkeeping; the goal is at most 1.2 times curl's
// median), and the platform server under 100 concurrent event posts: posts a second and the 99th percentile.
// The server runs in this process on a loopback port, so both sides share the machine the same way.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/backend/EventLogger.h"
#include "game/backend/GameInfo.h"
#include "game/backend/GamingHeaders.h"
#include "game/backend/HttpClientUtility.h"
#include "platform/core/Core.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "services/platform/DevKeys.h"
#include "services/platform/PlatformServer.h"

namespace skyvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "bench-key";

// One in-process platform server for the whole program.
struct LocalServer {
  std::unique_ptr<sky::platformserver::PlatformServer> server;
  std::string token;
  fs::path folder;

  LocalServer() {
    folder = fs::temp_directory_path() / ("skyvane-bench-platform-" + std::to_string(::getpid()));
    std::string error;
    auto keys = sky::platformserver::DevKeys::OpenOrCreate((folder / "keys").string(), error);
    token = keys->PlayerToken("bench", "Bench", 3600);
    sky::platformserver::PlatformConfig config;
    config.port = 0;
    config.database = (folder / "bench.sqlite").string();
    config.devKeysFolder = (folder / "keys").string();
    config.games.push_back({"skyvane", kKey, "Skyvane", "", {}, "xp", "coins"});
    server = std::make_unique<sky::platformserver::PlatformServer>(std::move(config));
    if (!server->Start(error)) sky::Log::Error("bench: the platform server did not start: " + error);
  }
  ~LocalServer() {
    server->Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string Url(const std::string& path) const { return server->BaseUrl() + path; }
};

LocalServer& Server() {
  static LocalServer local;
  return local;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// curl's own round trip: one reused handle (so one kept-alive connection), the same header the game sends.
void BM_CurlGameInfo(benchmark::State& state) {
  LocalServer& local = Server();
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, (std::string("key: ") + kKey).c_str());
  const std::string url = local.Url("/api/game/info");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  for (auto _ : state) {
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}
BENCHMARK(BM_CurlGameInfo)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The game's request layer: a routine on a component and the engine stepped until its callback has the
// answer. Reading the answer into a record is the caller's work, timed on its own below.
void BM_RequestLayerGameInfo(benchmark::State& state) {
  LocalServer& local = Server();
  sky::Engine engine;
  auto* owner = sky::GameObject::Create("Caller")->AddComponent<EventLogger>();
  const std::string url = local.Url("/api/game/info");
  const auto headers = GamingHeaders::GameInfo(kKey);
  for (auto _ : state) {
    bool done = false;
    bool read = false;
    owner->StartCoroutine(HttpClientUtility::GetCallbackWithHeaders(url, headers, [&](sky::HttpRequest& r) {
      skyvane::GameInfo info;
      std::string error;
      read = sky::JsonMapper::Deserialize(r.text(), info, error);
      done = true;
    }));
    // Between frames the loop sleeps on the sockets, as curl's own perform does, instead of spinning.
    while (!done) {
      sky::HttpClient::Shared().WaitForActivity(5);
      engine.Step(0.0);
    }
    if (!read) state.SkipWithError("the request failed");
  }
}
BENCHMARK(BM_RequestLayerGameInfo)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Reading the game info answer into its record through the object mapper.
void BM_ReadGameInfoRecord(benchmark::State& state) {
  const std::string text =
      R"({"status":200,"message":"game info","payload":{"id":"skyvane","name":"Skyvane","thumbnail":"",)"
      R"("description":{"text":"A 3D endless-flight game"},"xp_generated_type":"xp","default_leaderboard_type":"coins"}})";
  for (auto _ : state) {
    skyvane::GameInfo info;
    std::string error;
    if (!sky::JsonMapper::Deserialize(text, info, error)) state.SkipWithError("the record did not read");
    benchmark::DoNotOptimize(info);
  }
}
BENCHMARK(BM_ReadGameInfoRecord)->Unit(benchmark::kMicrosecond);

// 100 event posts at once, each on its own connection, as many devices would send them.
void BM_ConcurrentEventPosts(benchmark::State& state) {
  LocalServer& local = Server();
  constexpr int kPosts = 100;
  const std::string url = local.Url("/api/game/event");
  const std::string body = R"({"event_type":"coins","score":7})";
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + local.token).c_str());
  headers = curl_slist_append(headers, (std::string("key: ") + kKey).c_str());
  headers = curl_slist_append(headers, "device_id: bench");
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(kPosts));
  std::vector<CURL*> easy(kPosts);
  std::vector<Clock::time_point> started(kPosts);
  std::vector<double> latencies;
  for (int i = 0; i < kPosts; ++i) {
    easy[i] = curl_easy_init();
    curl_easy_setopt(easy[i], CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy[i], CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy[i], CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy[i], CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy[i], CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy[i], CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  }
  int failures = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPosts; ++i) {
      started[i] = Clock::now();
      curl_multi_add_handle(multi, easy[i]);
    }
    int running = kPosts;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
        if (m->msg != CURLMSG_DONE) continue;
        void* which = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &which);
        long status = 0;
        curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        if (m->data.result != CURLE_OK || status != 200) ++failures;
        const int i = static_cast<int>(reinterpret_cast<intptr_t>(which));
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started[i]).count());
        curl_multi_remove_handle(multi, m->easy_handle);
      }
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 10, nullptr);
    }
  }
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["failures"] = failures;
  state.SetItemsProcessed(state.iterations() * kPosts);
  for (CURL* e : easy) curl_easy_cleanup(e);
  curl_multi_cleanup(multi);
  curl_slist_free_all(headers);
}
BENCHMARK(BM_ConcurrentEventPosts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace skyvane
