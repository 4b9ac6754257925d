// Cost of the per-frame HTTP and content pumps (time and heap allocations per Pump, idle and with a transfer
// in flight), a loopback request round trip, and reading assets out of a bundle.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/content/BundleWriter.h"
#include "platform/content/ContentBundle.h"
#include "platform/content/ContentCatalog.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "services/httpd/HttpServer.h"

// Every malloc in the process is counted (C++ allocations and libcurl's own), so a benchmark can report heap
// allocations per iteration. glibc's internal entry points do the work.
static std::atomic<uint64_t> gAllocations{0};
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* malloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}

namespace {

using namespace sky;

void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_HttpPumpIdle(benchmark::State& state) {
  HttpClient client;
  client.Pump();
  uint64_t before = gAllocations.load();
  for (auto _ : state) client.Pump();
  ReportAllocations(state, before);
}
BENCHMARK(BM_HttpPumpIdle);

void BM_ContentPumpIdle(benchmark::State& state) {
  HttpClient client;
  ContentCatalogOptions options;
  options.cacheFolder = "/tmp/skyvane-bench-cache";
  options.client = &client;
  ContentCatalog catalog(options);
  uint64_t before = gAllocations.load();
  for (auto _ : state) catalog.Pump();
  ReportAllocations(state, before);
}
BENCHMARK(BM_ContentPumpIdle);

// A request that stays in flight (the server holds its answer), pumped like a frame would.
void BM_HttpPumpWaiting(benchmark::State& state) {
  httpd::Server server;
  server.Route("GET", "/hold", [](const httpd::Request&) {
    httpd::Response r = httpd::Response::Text(200, "late");
    r.delay = std::chrono::seconds(30);
    return r;
  });
  server.Start();
  HttpClient client;
  auto request = HttpRequest::Create(server.BaseUrl() + "/hold");
  client.Send(request, nullptr);
  for (int i = 0; i < 200 && server.RequestCount() == 0; ++i) {
    client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  uint64_t before = gAllocations.load();
  for (auto _ : state) client.Pump();
  ReportAllocations(state, before);
  request->Abort();
  client.Pump();
}
BENCHMARK(BM_HttpPumpWaiting);

void BM_LoopbackGet(benchmark::State& state) {
  httpd::Server server;
  std::string body(static_cast<size_t>(state.range(0)), 'x');
  server.Route("GET", "/body", [&](const httpd::Request&) { return httpd::Response::Text(200, body); });
  server.Start();
  HttpClient client;
  uint64_t before = gAllocations.load();
  for (auto _ : state) {
    auto request = HttpRequest::Create(server.BaseUrl() + "/body");
    bool done = false;
    client.Send(request, [&](HttpRequest&) { done = true; });
    while (!done) client.Pump();
    if (request->result() != HttpResult::Success) state.SkipWithError("request failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  ReportAllocations(state, before);  // includes the server's threads
}
BENCHMARK(BM_LoopbackGet)->Arg(1024)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// Opening a downloaded 8 MB bundle of 64 assets and reading every asset (each checked by SHA-256).
void BM_BundleReadAll(benchmark::State& state) {
  BundleWriter writer;
  for (int i = 0; i < 64; ++i) writer.Add("assets/part" + std::to_string(i) + ".bin", std::string(128 * 1024, static_cast<char>(i)));
  const std::string bytes = writer.Build();
  std::string out;
  for (auto _ : state) {
    auto bundle = ContentBundle::FromMemory(bytes, "bench");
    for (const BundleEntry& e : bundle->entries()) bundle->LoadAssetBytes(e, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_BundleReadAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
