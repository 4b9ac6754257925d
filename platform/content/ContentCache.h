// The disk cache of downloaded bundles. Files are named by their SHA-256 only, so nothing a server sends
// ever chooses a path, and a bundle that several catalogue versions share is stored once. Bundles the engine
// loads from are unpacked below unpacked/<SHA-256>/: asset names become paths there and nowhere else.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/content/Sha256.h"

namespace sky {

class ContentBundle;

class ContentCache {
 public:
  explicit ContentCache(std::filesystem::path folder);

  // $XDG_CACHE_HOME/skyvane/content, else ~/.cache/skyvane/content, else a folder under the temp directory.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path PathFor(const Sha256Digest& digest) const;

  // True when a file with exactly this size and digest is cached. A cached file that fails the check is
  // deleted with a log line. A file is hashed once per run; later checks trust that result.
  bool Has(const Sha256Digest& digest, uint64_t size);
  // Checks `bytes` against the digest first; writes beside the final name and renames, so a crash never leaves
  // a half-written file under a valid name.
  bool Store(const Sha256Digest& digest, std::string_view bytes);
  // Drops a file (for example when its bytes turned out wrong when loaded).
  void Forget(const Sha256Digest& digest);

  // Unpacks `bundle` (the bundle file with digest `digest`) into its own folder and returns that folder, or an
  // empty path (logged) on failure. An existing folder is used when every asset in it still matches the
  // bundle's index; otherwise it is unpacked again. Each folder is checked once per run.
  std::filesystem::path Unpack(const ContentBundle& bundle, const Sha256Digest& digest);
  // The folder of a bundle already unpacked (or found whole) during this run; empty otherwise.
  std::filesystem::path UnpackedFolder(const Sha256Digest& digest) const;

  // Leftovers of a write that never finished (a crash, a kill): "<name>.partial" files and folders that nothing
  // has touched for this long are removed the first time a run writes to the cache. Younger ones may belong to
  // another copy of the game writing right now.
  static constexpr std::chrono::minutes kStalePartialAge{60};

 private:
  bool EnsureFolder();
  void RemoveStalePartials();

  std::filesystem::path folder_;
  std::set<Sha256Digest> verified_;
  std::set<Sha256Digest> unpacked_;
  bool swept_ = false;
};

}  // namespace sky
