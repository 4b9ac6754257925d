// Any text handed to the catalogue reader: no crash, every kept entry obeys the rules, and what the writer
// makes of it reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/content/AssetName.h"
#include "platform/content/CatalogFile.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sky::CatalogData parsed;
  if (!sky::CatalogFile::Parse(text, "fuzz", parsed)) return 0;
  for (const sky::CatalogEntry& e : parsed.entries) {
    if (!sky::CatalogFile::IsValidKey(e.key) || !sky::IsSafeBundleFileName(e.bundle)) std::abort();
    if (!e.scene.empty() && !sky::IsSafeAssetName(e.scene)) std::abort();
  }
  sky::CatalogData again;
  if (!sky::CatalogFile::Parse(sky::CatalogFile::Write(parsed), "rewritten", again)) std::abort();
  if (again.entries.size() != parsed.entries.size()) std::abort();
  for (size_t i = 0; i < parsed.entries.size(); ++i) {
    const auto& a = parsed.entries[i];
    const auto& b = again.entries[i];
    if (a.key != b.key || a.bundle != b.bundle || a.size != b.size || a.sha256 != b.sha256 ||
        a.dependencies != b.dependencies || a.scene != b.scene) {
      std::abort();
    }
  }
  return 0;
}
