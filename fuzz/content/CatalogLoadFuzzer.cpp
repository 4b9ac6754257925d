// A catalogue and a bundle from a content host, taken through what the game does with them: plan each key's
// bundles, check and unpack them into the cache, and hand the scene over. The input is the catalogue text, a NUL,
// then the bundle's bytes. Random bytes seldom carry the right size and digest, so when the first byte of the
// bundle part is odd every entry is pointed at the bundle with its true size and digest (the mismatch paths have
// unit tests); the checks that matter here are what unpacking writes and where.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/ContentCatalog.h"
#include "platform/content/Sha256.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace {

namespace fs = std::filesystem;

fs::path Dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "skyvane-catalog-fuzz-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  return dir;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  const fs::path rel = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
  return !rel.empty() && *rel.begin() != "..";
}

// Stands in for the engine: checks that the scene it is given lies inside the cache, and reads it.
class CheckingLoader : public sky::IContentSceneLoader {
 public:
  void LoadScene(const sky::ContentSceneRequest& request, Done done) override {
    if (!Inside(request.scenePath, Dir() / "cache")) std::abort();
    std::ifstream in(request.scenePath, std::ios::binary);
    done(static_cast<bool>(in), 1, in ? "" : "unreadable");
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string catalogText = input.substr(0, split);
  const std::string bundleBytes = split == std::string::npos ? std::string() : input.substr(split + 1);

  std::error_code ec;
  fs::remove_all(Dir() / "cache", ec);
  fs::create_directories(Dir() / "hosted", ec);
  std::ofstream(Dir() / "hosted" / "b.skb", std::ios::binary | std::ios::trunc) << bundleBytes;

  sky::CatalogData parsed;
  if (!sky::CatalogFile::Parse(catalogText, "fuzz", parsed)) return 0;
  if (!bundleBytes.empty() && (bundleBytes[0] & 1)) {
    for (sky::CatalogEntry& e : parsed.entries) {
      e.bundle = "b.skb";
      e.size = bundleBytes.size();
      e.sha256 = sky::Sha256::Of(bundleBytes);
    }
  }

  const std::vector<std::string> roots = sky::Content::Roots();
  {
    sky::ContentCatalogOptions options;
    options.cacheFolder = Dir() / "cache";
    sky::ContentCatalog catalog(options);
    CheckingLoader loader;
    catalog.SetSceneLoader(&loader);
    catalog.SetCatalog(parsed, "file://" + (Dir() / "hosted").string() + "/");
    std::vector<sky::ContentOperationPtr> operations;
    for (const sky::CatalogEntry& e : parsed.entries) {
      (void)catalog.DownloadSize(e.key);
      operations.push_back(catalog.DownloadDependencies(e.key));
      operations.push_back(catalog.LoadSceneAsync(e.key));
    }
    for (int i = 0; i < 8 && !catalog.idle(); ++i) catalog.Pump();
    for (const sky::CatalogEntry& e : parsed.entries) {
      const fs::path folder = catalog.Unpack(e.key);
      if (!folder.empty() && !Inside(folder, Dir() / "cache")) std::abort();
    }
  }
  // Unpacking adds content roots; each input starts from the same ones.
  sky::Content::SetRoots(roots);
  return 0;
}
