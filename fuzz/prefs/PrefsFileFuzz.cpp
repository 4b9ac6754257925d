// Feeds arbitrary bytes to the store as its file. Most inputs are not databases at all; seed the corpus with a
// real store (its corpus holds one with the game's keys) so mutations reach SQLite's page and row decoding and our
// row checks.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/prefs/SqlitePrefsBackend.h"

namespace {
std::filesystem::path Dir() {
  static std::filesystem::path dir = [] {
    sky::Log::SetConsole(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-prefs-fuzz-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path dir = Dir();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(entry.path(), ec);
  auto file = dir / "prefs.db";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  auto store = sky::SqlitePrefsBackend::Open(file);
  store->GetInt("Music", 0);
  store->GetString("SelectedNFT", "");
  store->GetFloat("score", 0.0f);
  store->SetInt("Music", 1);
  if (store->GetInt("Music", 0) != 1) abort();  // whatever the file held, the store must work afterwards
  store->DeleteKey("Music");
  store->Save();
  return 0;
}
