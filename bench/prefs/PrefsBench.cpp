// What a preference costs: reads come from memory; a changed value is one small transaction without fsync;
// Save() is the fsync'd checkpoint. Shows whether a game may set values freely during play.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/prefs/SqlitePrefsBackend.h"

namespace sky {
namespace {

struct Store {
  Store() {
    Log::SetConsole(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-prefs-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    store = SqlitePrefsBackend::Open(dir / "prefs.db");
    for (int i = 0; i < 50; ++i) store->SetInt("key" + std::to_string(i), i);
  }
  ~Store() {
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::unique_ptr<SqlitePrefsBackend> store;
};

void BM_GetInt(benchmark::State& state) {
  Store s;
  for (auto _ : state) benchmark::DoNotOptimize(s.store->GetInt("key25", 0));
}
BENCHMARK(BM_GetInt);

void BM_SetIntUnchanged(benchmark::State& state) {
  Store s;
  for (auto _ : state) s.store->SetInt("key25", 25);
}
BENCHMARK(BM_SetIntUnchanged);

void BM_SetIntChanged(benchmark::State& state) {
  Store s;
  int32_t v = 0;
  for (auto _ : state) s.store->SetInt("key25", ++v);
}
BENCHMARK(BM_SetIntChanged);

void BM_SetStringChanged(benchmark::State& state) {
  Store s;
  std::string json = R"({"coins": 120, "gems": 0, "score": 845.5})";
  int v = 0;
  for (auto _ : state) {
    json[10] = static_cast<char>('0' + (++v % 10));
    s.store->SetString("SaveData", json);
  }
}
BENCHMARK(BM_SetStringChanged);

void BM_SetThenSave(benchmark::State& state) {
  Store s;
  int32_t v = 0;
  for (auto _ : state) {
    s.store->SetInt("key25", ++v);
    s.store->Save();
  }
}
BENCHMARK(BM_SetThenSave);

}  // namespace
}  // namespace sky
