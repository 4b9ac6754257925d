/*
 * Keeps bundles and their unpacked folders on disk under their digests, and remembers which ones
 * this object has already checked. New content is built under a .partial name and renamed when
 * complete, so a final name does not appear halfway through a write. The sets verified_ and
 * unpacked_ spare repeated hashing and start out empty in each new object. The first write also
 * sweeps away old partials.
 */
#include "platform/content/ContentCache.h"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "platform/content/AssetName.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/Log.h"

namespace sky {

namespace fs = std::filesystem;

ContentCache::ContentCache(fs::path folder) : folder_(std::move(folder)) {}

fs::path ContentCache::DefaultFolder() {
  // Only absolute values count; an unset, empty or relative variable falls through to the next
  // choice.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return fs::path(xdg) / "skyvane" / "content";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return fs::path(home) / ".cache" / "skyvane" / "content";
  }
  return fs::temp_directory_path() / "skyvane-content";
}

fs::path ContentCache::PathFor(const Sha256Digest& digest) const { return folder_ / (ToHex(digest) + ".bundle"); }

bool ContentCache::EnsureFolder() {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    Log::Error(fmt::format("Content: cannot create cache folder {}: {}", folder_.string(), ec.message()));
    return false;
  }
  // Narrows the folder to its owner, also when it existed before with wider permissions.
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (!swept_) {
    // Set before the sweep, so a sweep that runs into errors is not repeated by this object.
    swept_ = true;
    RemoveStalePartials();
  }
  return true;
}

// Covers both kinds of leftover: bundle files from Store directly in the cache folder, and
// half-built folders from Unpack below "unpacked".
void ContentCache::RemoveStalePartials() {
  const auto now = fs::file_time_type::clock::now();
  for (const fs::path& dir : {folder_, folder_ / "unpacked"}) {
    std::error_code ec;
    // A folder that does not exist yet sets ec, which skips the loop for it.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      if (path.extension() != ".partial") continue;
      std::error_code timeError;
      const auto written = fs::last_write_time(path, timeError);
      // Something written 59 minutes ago stays, and at 60 minutes it goes. An entry whose time
      // cannot be read is left alone.
      if (timeError || now - written < kStalePartialAge) continue;
      std::error_code removeError;
      fs::remove_all(path, removeError);
      if (removeError) {
        Log::Warning(fmt::format("Content: cannot remove the unfinished {}: {}", path.string(), removeError.message()));
      } else {
        Log::Info(fmt::format("Content: removed {}, left unfinished by an earlier run", path.filename().string()));
      }
    }
  }
}

// A digest already in verified_ is answered from memory without touching the disk. Otherwise the
// file is hashed, and only a match of both size and digest is remembered.
bool ContentCache::Has(const Sha256Digest& digest, uint64_t size) {
  if (verified_.count(digest) != 0) return true;
  fs::path file = PathFor(digest);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  Sha256Digest actual{};
  uint64_t actualSize = 0;
  if (Sha256::OfFile(file, actual, actualSize) && actualSize == size && actual == digest) {
    verified_.insert(digest);
    return true;
  }
  Log::Error(fmt::format("Content: cached bundle {} is damaged ({} bytes, expected {}); it will be downloaded again",
                         file.filename().string(), actualSize, size));
  // Removing the damaged file makes the digest count as missing, so the catalogue fetches it
  // again.
  fs::remove(file, ec);
  return false;
}

bool ContentCache::Store(const Sha256Digest& digest, std::string_view bytes) {
  if (Sha256::Of(bytes) != digest) {
    Log::Error("Content: refusing to cache bytes that do not match their digest");
    return false;
  }
  if (!EnsureFolder()) return false;
  fs::path file = PathFor(digest);
  // Gives "<digest>.bundle.partial" in the same folder, so the rename stays within one file
  // system, and the extension is the one RemoveStalePartials looks for.
  fs::path temporary = file;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out write errors while the partial can still be discarded. The stream then
    // closes at the end of this scope, before the rename.
    if (!out.flush()) {
      Log::Error(fmt::format("Content: cannot write {}", temporary.string()));
      std::error_code ec;
      fs::remove(temporary, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) {
    Log::Error(fmt::format("Content: cannot write {}: {}", file.string(), ec.message()));
    fs::remove(temporary, ec);
    return false;
  }
  // No need to hash the file again in Has: these bytes matched the digest at the top.
  verified_.insert(digest);
  return true;
}

// The digest must leave verified_ as well as the disk, or Has would go on answering true for a
// deleted file.
void ContentCache::Forget(const Sha256Digest& digest) {
  verified_.erase(digest);
  std::error_code ec;
  fs::remove(PathFor(digest), ec);
}

}  // namespace sky

namespace sky {

namespace {
// Whether `folder` holds exactly-matching regular files for every asset (links do not count).
bool MatchesIndex(const fs::path& folder, const ContentBundle& bundle) {
  std::error_code ec;
  for (const BundleEntry& e : bundle.entries()) {
    fs::path file = folder / e.name;
    // symlink_status looks at the entry itself, so a link to a matching file still counts as a
    // mismatch.
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
    Sha256Digest digest{};
    uint64_t size = 0;
    if (!Sha256::OfFile(file, digest, size) || size != e.size || digest != e.sha256) return false;
  }
  return true;
}
}  // namespace

fs::path ContentCache::UnpackedFolder(const Sha256Digest& digest) const {
  if (unpacked_.count(digest) == 0) return {};
  return folder_ / "unpacked" / ToHex(digest);
}

// Tries the cheapest answer first: a folder known from this run, then one on disk that matches the
// index, and last a fresh build in a .partial folder that is renamed into place.
fs::path ContentCache::Unpack(const ContentBundle& bundle, const Sha256Digest& digest) {
  fs::path folder = folder_ / "unpacked" / ToHex(digest);
  if (unpacked_.count(digest) != 0) return folder;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(folder, ec))) {
    if (MatchesIndex(folder, bundle)) {
      unpacked_.insert(digest);
      return folder;
    }
    Log::Warning(fmt::format("Content: unpacked bundle \"{}\" no longer matches; unpacking again", bundle.label()));
  }
  // Clears whatever holds the final name, because a folder cannot be renamed over one that still
  // has files in it.
  fs::remove_all(folder, ec);
  if (!EnsureFolder()) return {};
  fs::path temporary = folder;
  temporary += ".partial";
  // Files left in an older partial would otherwise end up in the finished folder.
  fs::remove_all(temporary, ec);
  // Shared exit for failures: logs the reason, deletes the half-built folder and yields the empty
  // path that callers test for.
  auto fail = [&](const std::string& why) {
    Log::Error(fmt::format("Content: cannot unpack bundle \"{}\": {}", bundle.label(), why));
    fs::remove_all(temporary, ec);
    return fs::path();
  };
  std::string bytes;
  for (const BundleEntry& e : bundle.entries()) {
    // The reader has checked every name already; checked again here because this is where names become paths.
    if (!IsSafeAssetName(e.name)) return fail("unsafe asset name");
    if (!bundle.LoadAssetBytes(e, bytes)) return fail(fmt::format("asset \"{}\" failed its checks", e.name));
    fs::path file = temporary / e.name;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return fail(fmt::format("cannot create the folder for \"{}\"", e.name));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return fail(fmt::format("cannot write \"{}\"", e.name));
  }
  fs::create_directories(temporary, ec);  // a bundle with no assets still unpacks to a folder
  // The folder gets its final name only now, after each asset has passed its digest and been
  // written.
  fs::rename(temporary, folder, ec);
  if (ec) return fail(ec.message());
  unpacked_.insert(digest);
  return folder;
}

}  // namespace sky
