// The content catalogue file: which bundles exist, how big they are, their SHA-256, what each depends on,
// and which scene asset a bundle opens with. JSON, versioned:
//
//   { "format": "skyvane-content-catalog", "version": 1,
//     "entries": [ { "key": "Environments/Foundry", "bundle": "env_foundry.skb", "size": 123456,
//                    "sha256": "<64 hex digits>", "dependencies": ["Shared/Materials"],
//                    "scene": "foundry.scene.json" } ] }
//
// "key", "bundle", "size" and "sha256" are required; "dependencies" (keys of other entries) and "scene" (an
// asset of the bundle) are optional. An entry that breaks a rule is left out with a log line; a file with
// another format or version is refused whole. Bundle file names are relative to the catalogue's own address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/Sha256.h"

namespace sky {

struct CatalogEntry {
  std::string key;
  std::string bundle;
  uint64_t size = 0;
  Sha256Digest sha256{};
  std::vector<std::string> dependencies;
  std::string scene;
};

struct CatalogData {
  std::vector<CatalogEntry> entries;

  const CatalogEntry* Find(std::string_view key) const;
  // Adds the entry, or replaces the one with the same key in place.
  void Upsert(CatalogEntry entry);
};

namespace CatalogFile {
constexpr const char* kFormat = "skyvane-content-catalog";
constexpr int kVersion = 1;
constexpr size_t kMaxKeyBytes = 256;
constexpr uint64_t kMaxBundleBytes = uint64_t{1} << 34;  // 16 GiB: anything bigger is a broken size field

// `source` names the file in log lines. False (logged, `error` set) when the file as a whole is unusable.
bool Parse(std::string_view text, std::string_view source, CatalogData& out, std::string* error = nullptr);
std::string Write(const CatalogData& data);
bool IsValidKey(std::string_view key);
}  // namespace CatalogFile

}  // namespace sky
