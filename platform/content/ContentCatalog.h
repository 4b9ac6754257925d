// The run-time content catalogue: loads the catalogue file (file: for the content installed with the game,
// http(s): for a content host), downloads the bundles a key needs into the disk cache (dependencies first,
// each checked by size and SHA-256), and loads a key's scene additively through the engine. A bundle that
// fails its checks is logged and never stored or loaded.
//
// Everything runs on the main thread: HttpClient::Pump delivers downloads, then Pump() here advances the
// operations and runs their completion callbacks (the engine does both, in that order, for the shared ones).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/CatalogFile.h"
#include "platform/content/ContentBundle.h"
#include "platform/content/ContentCache.h"
#include "platform/content/ContentOperation.h"
#include "platform/content/ContentSceneLoader.h"

namespace sky {

class HttpClient;
class HttpRequest;

struct ContentCatalogOptions {
  std::filesystem::path cacheFolder = ContentCache::DefaultFolder();
  HttpClient* client = nullptr;  // nullptr: HttpClient::Shared()
  // A bundle download that receives nothing for the client's stall time fails; this bounds a whole one.
  double bundleTimeoutSeconds = 0;
};

class ContentCatalog {
 public:
  explicit ContentCatalog(ContentCatalogOptions options = {});
  ~ContentCatalog();
  ContentCatalog(const ContentCatalog&) = delete;
  ContentCatalog& operator=(const ContentCatalog&) = delete;

  // Fetches and reads a catalogue file; on success it replaces the current catalogue, and bundle names are
  // looked up relative to `url`.
  ContentOperationPtr LoadCatalog(std::string url);
  // Uses an already parsed catalogue whose bundles live relative to `baseUrl` (ending in '/').
  void SetCatalog(CatalogData data, std::string baseUrl);
  bool hasCatalog() const { return hasCatalog_; }
  const CatalogData& data() const { return data_; }
  const std::string& baseUrl() const { return baseUrl_; }

  // Makes every bundle `key` needs (its dependencies, then its own) available on disk. PercentComplete is the
  // share of the bytes to fetch that has arrived; with everything cached it completes on the next Pump.
  ContentOperationPtr DownloadDependencies(std::string_view key);
  // Bytes still to fetch for `key` (0 when everything is cached or local).
  uint64_t DownloadSize(std::string_view key);
  // Downloads what is missing, then loads the scene of `key` through the scene loader.
  ContentOperationPtr LoadSceneAsync(std::string_view key, bool additive = true, bool activateOnLoad = true,
                                     int priority = 0);
  // Downloads what is missing, then has the scene loader prepare the scene of `key` so that its loads are cheap;
  // nothing is loaded.
  ContentOperationPtr PrepareSceneAsync(std::string_view key);
  // Opens the bundle of `key` once it is available; null (logged) when it is missing or fails its checks.
  std::unique_ptr<ContentBundle> OpenBundle(std::string_view key);
  // Unpacks the available bundle of `key` into the cache and adds that folder to the engine's content roots,
  // so resources inside it load by name. Empty (logged) on failure.
  std::filesystem::path Unpack(std::string_view key);

  // The catalogue the game uses; the engine pumps it once it has work.
  static ContentCatalog& Shared();
  // nullptr: the engine's scene manager.
  void SetSceneLoader(IContentSceneLoader* loader) { sceneLoader_ = loader; }
  ContentCache& cache() { return cache_; }
  // Moves the cache (the app picks its data folder at start-up; tests use a scratch folder). Refused while
  // operations are running.
  bool SetCacheFolder(std::filesystem::path folder);

  void Pump();
  bool idle() const { return operations_.empty(); }

 private:
  struct Job;
  struct Operation;

  HttpClient& client();
  void EnsurePumped();
  bool IsLocal() const;
  std::filesystem::path LocalPath(const CatalogEntry& entry) const;
  // The bundles `key` needs in load order; false (with `error`) for unknown keys or cycles.
  bool Plan(std::string_view key, std::vector<const CatalogEntry*>& order, std::string& error) const;
  bool IsAvailable(const CatalogEntry& entry);
  ContentOperationPtr StartOperation(std::string_view key, bool loadScene);
  std::shared_ptr<Job> StartJob(const CatalogEntry& entry);
  void FinishJob(const std::shared_ptr<Job>& job);
  // Advances one operation; true when it has finished.
  bool Advance(Operation& operation);
  void StartSceneLoad(Operation& operation);
  void Fail(Operation& operation, std::string error);
  std::filesystem::path BundleFile(const CatalogEntry& entry) const;

  ContentCatalogOptions options_;
  ContentCache cache_;
  CatalogData data_;
  std::string baseUrl_;
  bool hasCatalog_ = false;
  IContentSceneLoader* sceneLoader_ = nullptr;
  std::vector<std::unique_ptr<Operation>> operations_;
  std::map<Sha256Digest, std::shared_ptr<Job>> jobs_;
  std::set<std::string> verifiedLocal_;
  std::shared_ptr<bool> alive_;
};

}  // namespace sky
