// Avatar downloads and dressing: the download queue fetching 30 bundles from a loopback server next to curl
// fetching the same files with 10 transfers at a time (the goal: at least 0.9 times curl's throughput), a
// bundle in memory to an avatar dressed in it, and the heap allocations of a frame while an avatar spins on
// its turntable (the goal: none).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "game/avatars/AvatarTurntable.h"
#include "game/avatars/DLCFetcher.h"
#include "game/backend/DownloadManager.h"
#include "game/backend/ResourceManager.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/Core.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/ModelAsset.h"
#include "services/httpd/HttpServer.h"
#include "tests/support/AllocationCounter.h"

namespace skyvane {
namespace {

namespace fs = std::filesystem;
constexpr int kBundles = 30;
constexpr size_t kBundleBytes = 2 * 1024 * 1024;

std::string AvatarModel() {
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
             "nodes": [{"name": "Root", "children": [1]}, {"name": "Jetpack"}]})";
}

// A bundle of about kBundleBytes: the model and a picture-sized filler, as an avatar's textures would be.
std::string AvatarBundle(const std::string& name, size_t bytes) {
  sky::BundleWriter writer;
  writer.Add("avatars/" + name + ".gltf", AvatarModel());
  std::string filler(bytes, '\0');
  for (size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<char>((i * 2654435761u) >> 13);
  writer.Add("avatars/" + name + ".bin", std::move(filler));
  return writer.Build();
}

// Thirty bundle files served from a folder of this program's own.
struct BundleServer {
  fs::path folder = fs::temp_directory_path() / ("skyvane-bench-avatars-" + std::to_string(::getpid()));
  sky::httpd::Server server;
  BundleServer() {
    fs::create_directories(folder);
    for (int i = 0; i < kBundles; ++i) {
      const std::string bytes = AvatarBundle("avtr_base", kBundleBytes);
      fs::create_directories(folder / std::to_string(i));
      std::FILE* f = std::fopen((folder / std::to_string(i) / "avtr_base.skb").c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    server.ServeStatic("/b/", folder);
    server.Start();
  }
  ~BundleServer() {
    server.Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string Url(int i) const { return fmt::format("{}/b/{}/avtr_base.skb", server.BaseUrl(), i); }
  int64_t TotalBytes() const {
    int64_t total = 0;
    for (int i = 0; i < kBundles; ++i) total += static_cast<int64_t>(fs::file_size(folder / std::to_string(i) / "avtr_base.skb"));
    return total;
  }
};

BundleServer& Server() {
  static BundleServer server;
  return server;
}

// One round of the game's queue fetching every bundle; its time in seconds. With `frameSeconds` 0 frames
// come as fast as they can (the figure is the queue's, not a frame cap's); otherwise each frame waits for its
// turn, as in the menu at 60 frames a second.
double QueueRound(const BundleServer& files, double frameSeconds = 0) {
  sky::Engine engine;
  DownloadManager* queue = DownloadManager::Instance();
  int done = 0;
  // Kept, as the game's cache keeps them: the round ends with the bundles in memory, not with them freed.
  std::vector<DownloadedObject> kept;
  kept.reserve(kBundles);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBundles; ++i) {
    auto content = std::make_shared<DownloadContent>();
    content->url = files.Url(i);
    content->request = DownloadRequest::ForBundle(content->url);
    content->OnSuccess = [&](DownloadContent& c) {
      kept.push_back(c.dataToReturn);
      ++done;
    };
    content->OnFail = [&] { ++done; };
    queue->StartDownload(content);
  }
  auto nextFrame = start;
  while (done < kBundles) {
    engine.Step(1.0 / 60.0);
    if (frameSeconds > 0) {
      nextFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(frameSeconds));
      std::this_thread::sleep_until(nextFrame);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// A transfer's body kept in memory, room made once its length is known, as the game's client does.
struct KeptBody {
  CURL* easy = nullptr;
  std::string bytes;
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<KeptBody*>(user);
    if (body->bytes.empty()) {
      curl_off_t length = 0;
      if (curl_easy_getinfo(body->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        body->bytes.reserve(static_cast<size_t>(length));
    }
    body->bytes.append(data, size * count);
    return size * count;
  }
};

// One round of curl fetching the same files with ten transfers at a time, throwing the bytes away or keeping
// them; its time in seconds.
double CurlRound(const BundleServer& files, bool keep) {
  std::vector<KeptBody> bodies(kBundles);
  const auto start = std::chrono::steady_clock::now();
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 10L);
  for (int i = 0; i < kBundles; ++i) {
    CURL* easy = curl_easy_init();
    const std::string url = files.Url(i);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (keep) {
      bodies[i].easy = easy;
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &KeptBody::Write);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
    } else {
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &bodies[i]);
    bodies[i].easy = easy;
    curl_multi_add_handle(multi, easy);
  }
  int running = 0;
  do {
    curl_multi_perform(multi, &running);
    if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  } while (running);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (KeptBody& body : bodies) {
    curl_multi_remove_handle(multi, body.easy);
    curl_easy_cleanup(body.easy);
  }
  curl_multi_cleanup(multi);
  return seconds;
}

void BM_QueueThirtyBundles(benchmark::State& state) {
  sky::Log::SetConsole(false);
  BundleServer& files = Server();
  const double frameSeconds = state.range(0) > 0 ? 1.0 / static_cast<double>(state.range(0)) : 0.0;
  for (auto _ : state) state.SetIterationTime(QueueRound(files, frameSeconds));
  state.SetBytesProcessed(state.iterations() * files.TotalBytes());
}
// 0: frames as fast as they come; 60: frames at 60 a second.
BENCHMARK(BM_QueueThirtyBundles)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CurlTenAtATime(benchmark::State& state) {
  BundleServer& files = Server();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  for (auto _ : state) state.SetIterationTime(CurlRound(files, state.range(0) != 0));
  state.SetBytesProcessed(state.iterations() * files.TotalBytes());
}
// 0: the bytes thrown away; 1: kept in memory.
BENCHMARK(BM_CurlTenAtATime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The queue and curl side by side, a round of each in turn, so a machine busy with other work slows them
// alike. "ratio" is the queue's throughput over curl's throwing the bytes away (the goal: at least 0.9);
// "ratio_kept" over curl keeping them in memory, as the queue must.
void BM_QueueAgainstCurl(benchmark::State& state) {
  sky::Log::SetConsole(false);
  BundleServer& files = Server();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  double queueSeconds = 0, curlSeconds = 0, keptSeconds = 0;
  for (auto _ : state) {
    const double curl = CurlRound(files, false);
    const double kept = CurlRound(files, true);
    const double queue = QueueRound(files);
    curlSeconds += curl;
    keptSeconds += kept;
    queueSeconds += queue;
    state.SetIterationTime(curl + kept + queue);
  }
  const double megabytes = static_cast<double>(state.iterations() * files.TotalBytes()) / (1024.0 * 1024.0);
  state.counters["queue_MB/s"] = megabytes / queueSeconds;
  state.counters["curl_MB/s"] = megabytes / curlSeconds;
  state.counters["curl_kept_MB/s"] = megabytes / keptSeconds;
  state.counters["ratio"] = curlSeconds / queueSeconds;
  state.counters["ratio_kept"] = keptSeconds / queueSeconds;
}
BENCHMARK(BM_QueueAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// A bundle already in memory to an avatar wearing its model: the model read from the bundle, made, animated
// and dressed. Each round is a fresh cache, so the model is read every time.
void BM_BundleToDressedAvatar(benchmark::State& state) {
  sky::Log::SetConsole(false);
  std::shared_ptr<sky::ContentBundle> bundle =
      sky::ContentBundle::FromMemory(AvatarBundle("avtr_pnt", 256 * 1024), "avtr_pnt");
  for (auto _ : state) {
    sky::Engine engine;
    auto* avatar = sky::GameObject::Create("Player");
    auto* rig = sky::GameObject::Create("Character", avatar->transform());
    sky::GameObject::Create(DLCFetcher::kPelvisName, rig->transform());
    auto* fetcher = avatar->AddComponent<DLCFetcher>();
    fetcher->LocalCharacter = rig;
    DownloadContent content;
    content.url = "http://127.0.0.1/avatars/avtr_pnt.skb";
    content.dataToReturn = bundle;
    ResourceManager::Instance();
    const auto start = std::chrono::steady_clock::now();
    fetcher->OnASsetDownload(content);
    benchmark::DoNotOptimize(fetcher->dressedModel());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_BundleToDressedAvatar)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A frame of the selection panel's turntable turning with an avatar on it.
void BM_TurntableFrame(benchmark::State& state) {
  sky::Log::SetConsole(false);
  std::shared_ptr<sky::ContentBundle> bundle =
      sky::ContentBundle::FromMemory(AvatarBundle("avtr_ptg", 64 * 1024), "avtr_ptg");
  sky::Engine engine;
  auto* turntable = sky::GameObject::Create("Turntable");
  turntable->AddComponent<AvatarTurntable>();
  auto model = ResourceManager::Instance()->LoadModel(*bundle, "http://127.0.0.1/avatars/avtr_ptg.skb");
  if (!model || !model->Instantiate(turntable->transform())) {
    state.SkipWithError("the avatar did not load");
    return;
  }
  for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60.0);
  const uint64_t before = sky::test::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.Step(1.0 / 60.0);
    ++frames;
  }
  state.counters["allocs/frame"] =
      static_cast<double>(sky::test::AllocationCount() - before) / static_cast<double>(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_TurntableFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyvane
