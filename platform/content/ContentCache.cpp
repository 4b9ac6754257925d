#include "platform/content/ContentCache.h"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

namespace fs = std::filesystem;

ContentCache::ContentCache(fs::path folder) : folder_(std::move(folder)) {}

fs::path ContentCache::DefaultFolder() {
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
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
  return true;
}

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
  fs::path temporary = file;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
  verified_.insert(digest);
  return true;
}

void ContentCache::Forget(const Sha256Digest& digest) {
  verified_.erase(digest);
  std::error_code ec;
  fs::remove(PathFor(digest), ec);
}

}  // namespace sky
