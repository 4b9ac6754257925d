/*
 * Resolves content keys to bundles, fetches those that are missing, unpacks them and hands scenes
 * to a loader. Each request becomes an Operation in a queue; Pump moves it through the catalogue
 * fetch or its planned bundles, then any scene work, and finally completes its handle. Downloads
 * are Jobs, registered in jobs_ by digest, so operations that need the same bundle share one
 * transfer. Network completions only update the Job and the cache, and operations notice by
 * polling. A catalogue has to be set before a key can be planned.
 */
#include "platform/content/ContentCatalog.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "platform/content/AssetName.h"
#include "platform/content/ContentPumpSystem.h"
#include "platform/content/EngineSceneLoader.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/http/HttpClient.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// 16,777,216 bytes. A catalogue has no size announced beforehand, unlike a bundle, so it needs a
// fixed limit.
constexpr uint64_t kMaxCatalogBytes = 16 * 1024 * 1024;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Cuts the query or fragment first, since a slash inside it would be taken for the last one:
// "packs/v1/catalog.json?from=a/b" gives "packs/v1/". The closing slash stays, so a bundle name
// can be appended directly; without a slash the result is empty.
std::string BaseOf(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : url.substr(0, slash + 1));
}

// "file:///a/b/" or "file://localhost/a/b/" -> "/a/b/"; empty for other hosts or bad escapes.
std::string FileUrlPath(std::string_view url) {
  std::string_view rest = url.substr(7);
  // Removes 9 characters, not 10, to keep the slash that begins the path.
  if (StartsWith(rest, "localhost/")) rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return {};
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out.push_back(rest[i]);
      continue;
    }
    // An escape needs two more characters, so a "%4" at the end is refused.
    if (i + 2 >= rest.size()) return {};
    int value = 0;
    for (int k = 1; k <= 2; ++k) {
      char c = rest[i + k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return {};
      // Two hex digits make one byte: "%2F" gives 2 * 16 + 15 = 47, a slash.
      value = value * 16 + d;
    }
    // A zero byte would end the path early wherever it is passed on as a C string.
    if (value == 0) return {};
    out.push_back(static_cast<char>(value));
    i += 2;
  }
  return out;
}

// "foundry.scene.json" -> "foundry".
std::string SceneNameOf(std::string_view asset) {
  // Takes the part after the last slash and cuts at its first dot, not its last, so
  // "levels/foundry.scene.json" loses both extensions.
  std::string_view last = asset.substr(asset.rfind('/') == std::string_view::npos ? 0 : asset.rfind('/') + 1);
  return std::string(last.substr(0, last.find('.')));
}

}  // namespace

// One bundle transfer, possibly wanted by several operations. waiters counts the operations that
// took it as their current job; when the last of them is released before the transfer ends, Pump
// aborts it. FinishJob sets done, plus either ok or error.
struct ContentCatalog::Job {
  CatalogEntry entry;
  std::shared_ptr<HttpRequest> request;
  int waiters = 0;
  bool abandoned = false;  // every operation that wanted it was released
  bool done = false;
  bool ok = false;
  std::string error;
};

// Held by both the operation and the loader's callback, so a callback that comes after the
// operation has been dropped still writes to live memory.
struct SceneResult {
  bool done = false;
  bool ok = false;
  int handle = 0;
  std::string error;
};

// State of one request between calls of Pump. Its kind decides which groups of fields are used,
// and Advance reads the stage from them: a catalogue request, a current job, the position in the
// plan, or a started scene.
struct ContentCatalog::Operation {
  enum class Kind { Catalog, Download, Scene, Prepare };
  Kind kind = Kind::Download;
  ContentOperationPtr handle;
  // The engine that asked (Engine::id): only its pump advances the operation, so its scenes load into it and its
  // callbacks run in it. An operation whose engine has ended is dropped. 0: asked with no engine running.
  uint64_t engine = Engine::CurrentId();
  // Catalogue loads.
  std::string url;
  std::shared_ptr<HttpRequest> catalogRequest;
  // Downloads: copies, so a catalogue replaced meanwhile does not pull entries from under the operation.
  std::vector<CatalogEntry> plan;
  // Runs parallel to plan and is fixed at the start: true where the entry's size was counted into
  // totalBytes.
  std::vector<bool> needsFetch;
  // Index of the first plan entry not yet settled; equal to the plan's size when all bundles are
  // there.
  size_t next = 0;
  std::shared_ptr<Job> current;
  uint64_t doneBytes = 0;
  uint64_t totalBytes = 0;
  // Scene loads.
  bool additive = true;
  bool activateOnLoad = true;
  int priority = 0;
  // Null until the bundles are ready; once set, it keeps Advance from starting the scene a second
  // time.
  std::shared_ptr<SceneResult> scene;
};

ContentCatalog::ContentCatalog(ContentCatalogOptions options)
    : options_(std::move(options)), cache_(options_.cacheFolder), alive_(std::make_shared<bool>(true)) {}

ContentCatalog::~ContentCatalog() {
  // Expired before the aborts, so a bundle completion that arrives during or after them returns at
  // once. Otherwise FinishJob could use a dying object, or erase from jobs_ while the loop below
  // walks it.
  alive_.reset();
  for (auto& [digest, job] : jobs_) {
    if (job->request) job->request->Abort();
  }
  for (auto& op : operations_) {
    if (op->catalogRequest) op->catalogRequest->Abort();
  }
}

ContentCatalog& ContentCatalog::Shared() {
  static ContentCatalog catalog;
  return catalog;
}

// Only the shared catalogue gets a pump system in the current engine; for another instance this
// does nothing.
void ContentCatalog::EnsurePumped() {
  if (this == &Shared() && Engine::HasCurrent()) Engine::Current().GetOrAddSystem<ContentPumpSystem>();
}

HttpClient& ContentCatalog::client() { return options_.client != nullptr ? *options_.client : HttpClient::Shared(); }

bool ContentCatalog::IsLocal() const { return StartsWith(baseUrl_, "file://"); }

// Empty when the base address cannot be turned into a path; IsAvailable then treats the bundle as
// absent.
fs::path ContentCatalog::LocalPath(const CatalogEntry& entry) const {
  std::string folder = FileUrlPath(baseUrl_);
  return folder.empty() ? fs::path() : fs::path(folder) / entry.bundle;
}

fs::path ContentCatalog::BundleFile(const CatalogEntry& entry) const {
  return IsLocal() ? LocalPath(entry) : cache_.PathFor(entry.sha256);
}

// Refused while work is queued, because jobs store into cache_ and operations look bundles up
// there. The new cache object remembers no earlier checks, so files in the folder are hashed again
// on first use.
bool ContentCatalog::SetCacheFolder(fs::path folder) {
  if (!operations_.empty() || !jobs_.empty()) {
    Log::Error("Content: the cache folder cannot change while content is loading");
    return false;
  }
  options_.cacheFolder = folder;
  cache_ = ContentCache(std::move(folder));
  return true;
}

// Replacing the data invalidates entry pointers obtained from Find or Plan. Operations already
// queued keep their own copies of the entries.
void ContentCatalog::SetCatalog(CatalogData data, std::string baseUrl) {
  data_ = std::move(data);
  baseUrl_ = std::move(baseUrl);
  hasCatalog_ = true;
}

// Sends the request without a completion callback; Advance polls it, and the new catalogue takes
// effect there, in a later Pump.
ContentOperationPtr ContentCatalog::LoadCatalog(std::string url) {
  auto op = std::make_unique<Operation>();
  op->kind = Operation::Kind::Catalog;
  op->handle = std::make_shared<ContentOperation>(url);
  op->url = url;
  op->catalogRequest = HttpRequest::Create(url);
  op->catalogRequest->SetMaxResponseBytes(kMaxCatalogBytes);
  if (options_.bundleTimeoutSeconds > 0) op->catalogRequest->SetTimeoutSeconds(options_.bundleTimeoutSeconds);
  client().Send(op->catalogRequest, nullptr);
  ContentOperationPtr handle = op->handle;
  operations_.push_back(std::move(op));
  EnsurePumped();
  return handle;
}

// Fills order with the key's entry and all it depends on, each once. If A needs B and C, and B
// needs C, the order is C, B, A. The requested entry comes last, which StartSceneLoad relies on.
// The pointers refer to data_ and must not outlive the current catalogue.
bool ContentCatalog::Plan(std::string_view key, std::vector<const CatalogEntry*>& order, std::string& error) const {
  if (!hasCatalog_) {
    error = "no content catalogue is loaded";
    return false;
  }
  // Depth first, dependencies before their dependents; `path` holds the chain being walked to spot cycles.
  std::vector<const CatalogEntry*> path;
  std::function<bool(std::string_view)> visit = [&](std::string_view k) {
    const CatalogEntry* entry = data_.Find(k);
    if (entry == nullptr) {
      error = path.empty() ? fmt::format("unknown key \"{}\"", k)
                           : fmt::format("\"{}\" depends on unknown key \"{}\"", path.back()->key, k);
      return false;
    }
    // An entry two others depend on is finished at its first visit, and the second stops here.
    if (std::find(order.begin(), order.end(), entry) != order.end()) return true;
    // Still on the current chain means the walk came back to it: with A needing B and B needing A,
    // path holds A and B when A turns up again.
    if (std::find(path.begin(), path.end(), entry) != path.end()) {
      error = fmt::format("dependency cycle through \"{}\"", entry->key);
      return false;
    }
    path.push_back(entry);
    for (const std::string& dependency : entry->dependencies) {
      if (!visit(dependency)) return false;
    }
    // Moves the entry from the chain to the finished list. A failed visit skips this, but then the
    // whole walk ends as well.
    path.pop_back();
    order.push_back(entry);
    return true;
  };
  return visit(key);
}

// For remote content this may hash the cached file, the first time a digest is asked about. For
// local content it compares only the size; the digest is checked in OpenBundle.
bool ContentCatalog::IsAvailable(const CatalogEntry& entry) {
  if (!IsLocal()) return cache_.Has(entry.sha256, entry.size);
  std::error_code ec;
  fs::path file = LocalPath(entry);
  return !file.empty() && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == entry.size;
}

// Adds up the key and its dependencies that are not cached yet: of bundles of 10, 20 and 30 bytes
// with the second one cached, 40 remain. It is 0 for local content and also when the key cannot be
// planned.
uint64_t ContentCatalog::DownloadSize(std::string_view key) {
  std::vector<const CatalogEntry*> order;
  std::string error;
  if (!Plan(key, order, error) || IsLocal()) return 0;
  uint64_t total = 0;
  for (const CatalogEntry* e : order) {
    if (!IsAvailable(*e)) total += e->size;
  }
  return total;
}

ContentOperationPtr ContentCatalog::DownloadDependencies(std::string_view key) { return StartOperation(key, false); }

ContentOperationPtr ContentCatalog::LoadSceneAsync(std::string_view key, bool additive, bool activateOnLoad,
                                                   int priority) {
  ContentOperationPtr handle = StartOperation(key, true);
  // StartOperation has just appended the operation, and nothing advances it before the next Pump,
  // so the options can still be filled in here.
  Operation& op = *operations_.back();
  op.additive = additive;
  op.activateOnLoad = activateOnLoad;
  op.priority = priority;
  return handle;
}

ContentOperationPtr ContentCatalog::PrepareSceneAsync(std::string_view key) {
  ContentOperationPtr handle = StartOperation(key, true);
  // Planned like a scene load; only the kind differs, which makes StartSceneLoad call PrepareScene
  // on the loader.
  operations_.back()->kind = Operation::Kind::Prepare;
  return handle;
}

// Plans the key and queues the operation, without starting a transfer yet. A key that cannot be
// planned is queued too, with its handle already failed, so its callbacks run from Pump like the
// others.
ContentOperationPtr ContentCatalog::StartOperation(std::string_view key, bool loadScene) {
  auto op = std::make_unique<Operation>();
  op->kind = loadScene ? Operation::Kind::Scene : Operation::Kind::Download;
  op->handle = std::make_shared<ContentOperation>(std::string(key));
  std::vector<const CatalogEntry*> order;
  std::string error;
  if (!Plan(key, order, error)) {
    // Reported through the handle on the next Pump, like any other failure.
    Fail(*op, error);
  } else {
    for (const CatalogEntry* e : order) {
      bool fetch = !IsAvailable(*e);
      op->plan.push_back(*e);
      op->needsFetch.push_back(fetch);
      // Only bundles that must be fetched count towards progress, so cached ones do not make it
      // jump ahead.
      if (fetch) op->totalBytes += e->size;
    }
  }
  ContentOperationPtr handle = op->handle;
  operations_.push_back(std::move(op));
  EnsurePumped();
  return handle;
}

// The entry is copied into the job, so a catalogue replaced during the transfer does not change
// the size and digest the bytes are checked against.
std::shared_ptr<ContentCatalog::Job> ContentCatalog::StartJob(const CatalogEntry& entry) {
  auto job = std::make_shared<Job>();
  job->entry = entry;
  job->request = HttpRequest::Create(baseUrl_ + entry.bundle);
  // A server that sends more than the catalogue promised is cut off rather than filling memory.
  job->request->SetMaxResponseBytes(entry.size);
  if (options_.bundleTimeoutSeconds > 0) job->request->SetTimeoutSeconds(options_.bundleTimeoutSeconds);
  // Registered before sending, so that FinishJob finds the job to remove even if the completion
  // comes at once.
  jobs_[entry.sha256] = job;
  // The callback can outlive the catalogue; the weak pointer lets it find that out before it uses
  // this.
  std::weak_ptr<bool> alive = alive_;
  // Shared: the operations of several engines may wait on one bundle, whichever engine asked first.
  client().SendShared(job->request, [this, alive, job](HttpRequest&) {
    if (alive.expired()) return;
    FinishJob(job);
  });
  return job;
}

// Ends a transfer: takes the job out of jobs_, checks the bytes against the catalogue entry and
// puts them in the cache. The operations waiting for it read done, ok and error in their next
// Advance.
void ContentCatalog::FinishJob(const std::shared_ptr<Job>& job) {
  auto it = jobs_.find(job->entry.sha256);
  // After an abandoned job, a newer one may be registered under the same digest, so only this
  // job's own registration is removed.
  if (it != jobs_.end() && it->second == job) jobs_.erase(it);
  job->done = true;
  HttpRequest& r = *job->request;
  const CatalogEntry& e = job->entry;
  std::string why;
  if (r.result() != HttpResult::Success) {
    why = fmt::format("download failed: {}", r.error());
  } else {
    std::string bytes = r.TakeData();
    // The size goes first: it is cheap, and it gives a clearer reason than a digest mismatch for a
    // cut-off transfer.
    if (bytes.size() != e.size) {
      why = fmt::format("{} bytes where the catalogue says {} (truncated or padded)", bytes.size(), e.size);
    } else if (Sha256::Of(bytes) != e.sha256) {
      why = "SHA-256 does not match the catalogue";
    } else if (!cache_.Store(e.sha256, bytes)) {
      why = "cannot be stored in the cache";
    }
  }
  // Lets go of the request; from here on a null request tells Pump that there is nothing left to
  // abort.
  job->request.reset();
  // An aborted transfer is expected to fail and has no one waiting, so it is not logged. If its
  // bytes came through whole after all, they are in the cache by now.
  if (!why.empty() && job->abandoned) return;
  if (!why.empty()) {
    job->error = fmt::format("bundle {} of \"{}\" rejected: {}", e.bundle, e.key, why);
    Log::Error("Content: " + job->error);
    return;
  }
  job->ok = true;
}

void ContentCatalog::Fail(Operation& op, std::string error) {
  // The first outcome stands; a handle that is already complete is neither logged nor changed
  // again.
  if (op.handle->IsDone()) return;
  Log::Error(fmt::format("Content: \"{}\" failed: {}", op.handle->key(), error));
  op.handle->Complete(AsyncOperationStatus::Failed, std::move(error));
}

// Moves one operation as far as it can go without waiting. True means that its handle is complete
// and Pump may remove it; false means call again. Bundles are settled one after another in plan
// order, and the scene starts only when all are there.
bool ContentCatalog::Advance(Operation& op) {
  if (op.handle->IsDone()) return true;

  if (op.kind == Operation::Kind::Catalog) {
    HttpRequest& r = *op.catalogRequest;
    if (!r.isDone()) {
      op.handle->SetPercent(r.downloadProgress());
      return false;
    }
    if (r.result() != HttpResult::Success) {
      Fail(op, fmt::format("catalogue {} could not be fetched: {}", op.url, r.error()));
      return true;
    }
    CatalogData parsed;
    std::string error;
    if (!CatalogFile::Parse(r.text(), op.url, parsed, &error)) {
      Fail(op, fmt::format("catalogue {} is unusable: {}", op.url, error));
      return true;
    }
    // Bundle names are relative to the catalogue, so its own folder becomes the base address.
    SetCatalog(std::move(parsed), BaseOf(op.url));
    op.handle->Complete(AsyncOperationStatus::Succeeded, "");
    return true;
  }

  if (op.current) {
    if (!op.current->done) {
      // Bytes of finished bundles plus those of the running one: with 30 done, 30 arrived and 120
      // in total, progress is 0.5. Without a request there is nothing to add.
      uint64_t arrived = op.current->request ? op.current->request->downloadedBytes() : 0;
      op.handle->SetPercent(op.totalBytes == 0 ? 0.0f
                                               : static_cast<float>(static_cast<double>(op.doneBytes + arrived) /
                                                                    static_cast<double>(op.totalBytes)));
      return false;
    }
    if (!op.current->ok) {
      std::string error = op.current->error;
      op.current.reset();
      Fail(op, error);
      return true;
    }
    op.doneBytes += op.current->entry.size;
    // The finished job has already left jobs_ and dropped its request, so its waiter count no
    // longer matters.
    op.current.reset();
    ++op.next;
  }
  while (op.next < op.plan.size()) {
    const CatalogEntry& e = op.plan[op.next];
    if (IsAvailable(e)) {
      // Fetched meanwhile by another operation, or cached all along.
      if (op.needsFetch[op.next]) op.doneBytes += e.size;
      ++op.next;
      continue;
    }
    // There is nowhere to fetch local content from, so a missing file ends the operation.
    if (IsLocal()) {
      Fail(op, fmt::format("bundle {} of \"{}\" is missing or has the wrong size at {}", e.bundle, e.key,
                           LocalPath(e).string()));
      return true;
    }
    auto it = jobs_.find(e.sha256);
    // Joins a transfer already under way for the same digest, even one started for another key;
    // otherwise starts one.
    op.current = it != jobs_.end() ? it->second : StartJob(e);
    ++op.current->waiters;
    return false;
  }
  // Scene operations stop just short of 1 here, because the loader still has work to do.
  op.handle->SetPercent(op.kind == Operation::Kind::Download ? 1.0f : 0.99f);

  if (op.kind == Operation::Kind::Download) {
    op.handle->Complete(AsyncOperationStatus::Succeeded, "");
    return true;
  }
  if (!op.scene) {
    StartSceneLoad(op);
    // StartSceneLoad reports its own failures through the handle, and then no loader callback will
    // come.
    if (op.handle->IsDone()) return true;
  }
  // Checked in the same pass, since a loader may call back before LoadScene returns.
  if (!op.scene->done) return false;
  if (!op.scene->ok) {
    Fail(op, op.scene->error);
  } else {
    op.handle->Complete(AsyncOperationStatus::Succeeded, "", op.scene->handle);
  }
  return true;
}

// Returns the folder with the bundle's assets, or an empty path on failure. The slow way opens and
// checks the bundle, unpacks it through the cache and registers the folder as a content root.
fs::path ContentCatalog::Unpack(std::string_view key) {
  // An environment comes round every minute or so: once its bundle is unpacked, its folder is all a load needs,
  // without opening the bundle again inside a frame.
  if (const CatalogEntry* known = hasCatalog_ ? data_.Find(key) : nullptr) {
    fs::path folder = cache_.UnpackedFolder(known->sha256);
    if (!folder.empty() && IsAvailable(*known)) return folder;
  }
  std::unique_ptr<ContentBundle> bundle = OpenBundle(key);
  if (!bundle) return {};
  // Cannot be null here: OpenBundle has just found the same key in the same catalogue.
  const CatalogEntry* entry = data_.Find(key);
  fs::path folder = cache_.Unpack(*bundle, entry->sha256);
  if (folder.empty()) return {};
  // The scene's resources (models, pictures, prefabs) resolve through the engine's content roots; installed
  // content comes first, so a bundle cannot replace what shipped with the game.
  const std::vector<std::string>& roots = Content::Roots();
  // Added once per path, so that repeated loads do not lengthen the list of roots.
  if (std::find(roots.begin(), roots.end(), folder.string()) == roots.end()) Content::AddRoot(folder.string(), false);
  return folder;
}

void ContentCatalog::StartSceneLoad(Operation& op) {
  op.scene = std::make_shared<SceneResult>();
  // Plan puts the requested entry last, after its dependencies.
  const CatalogEntry& target = op.plan.back();
  if (target.scene.empty()) return Fail(op, fmt::format("\"{}\" has no scene", target.key));
  fs::path folder;
  // Dependencies are unpacked first, so their roots are registered before the scene loads. After
  // the loop, folder is that of the last entry, the scene's own bundle.
  for (const CatalogEntry& e : op.plan) {
    folder = Unpack(e.key);
    if (folder.empty()) return Fail(op, fmt::format("bundle {} of \"{}\" could not be opened", e.bundle, e.key));
  }
  ContentSceneRequest request;
  request.scenePath = folder / target.scene;
  std::error_code ec;
  if (!fs::is_regular_file(request.scenePath, ec)) {
    return Fail(op, fmt::format("bundle {} has no scene {}", target.bundle, target.scene));
  }
  request.key = target.key;
  request.sceneName = SceneNameOf(target.scene);
  request.additive = op.additive;
  request.activateOnLoad = op.activateOnLoad;
  request.priority = op.priority;
  std::shared_ptr<SceneResult> result = op.scene;
  IContentSceneLoader* loader = sceneLoader_ != nullptr ? sceneLoader_ : &EngineSceneLoader::Instance();
  // Captures the result and not the operation, which may be released and erased while the loader
  // is still busy.
  auto done = [result](bool ok, int handle, const std::string& error) {
    result->done = true;
    result->ok = ok;
    result->handle = handle;
    // Makes sure that a failed load has a reason to show, even if the loader gave none.
    result->error = ok ? std::string() : (error.empty() ? std::string("scene load failed") : error);
  };
  if (op.kind == Operation::Kind::Prepare) loader->PrepareScene(request, done);
  else loader->LoadScene(request, done);
}

// Opens the bundle for a key that is already present; it never downloads. Cached files had their
// digest checked by IsAvailable, while local ones are hashed here.
std::unique_ptr<ContentBundle> ContentCatalog::OpenBundle(std::string_view key) {
  const CatalogEntry* entry = hasCatalog_ ? data_.Find(key) : nullptr;
  if (entry == nullptr) {
    Log::Error(fmt::format("Content: no catalogue entry \"{}\" to open", key));
    return nullptr;
  }
  if (!IsAvailable(*entry)) {
    Log::Error(fmt::format("Content: bundle {} of \"{}\" is not available; download it first", entry->bundle, key));
    return nullptr;
  }
  fs::path file = BundleFile(*entry);
  if (IsLocal()) {
    // Installed content is checked once per run, like cached downloads.
    std::string tag = file.string() + "#" + ToHex(entry->sha256);
    if (verifiedLocal_.count(tag) == 0) {
      Sha256Digest digest{};
      uint64_t size = 0;
      if (!Sha256::OfFile(file, digest, size) || digest != entry->sha256) {
        Log::Error(fmt::format("Content: bundle {} of \"{}\" rejected: SHA-256 does not match the catalogue",
                               entry->bundle, key));
        return nullptr;
      }
      verifiedLocal_.insert(tag);
    }
  }
  return ContentBundle::OpenFile(file, std::string(AssetStem(entry->bundle)));
}

// Advances the operations that belong to the running engine or to none, and removes those that are
// finished, released or orphaned. Handles of finished operations are collected and their callbacks
// run after the loop, because a callback that starts new work changes operations_. Released and
// orphaned operations get no callbacks.
void ContentCatalog::Pump() {
  if (operations_.empty()) return;
  std::vector<ContentOperationPtr> finished;
  const uint64_t here = Engine::CurrentId();
  for (size_t i = 0; i < operations_.size();) {
    Operation& op = *operations_[i];
    bool remove = false;
    const bool orphaned = op.engine != 0 && op.engine != here && !Engine::IsLive(op.engine);
    // Another engine that is still alive advances its own operations, so they are passed over
    // here.
    if (op.engine != 0 && op.engine != here && !orphaned) {
      ++i;
      continue;
    }
    if (op.handle->released() || orphaned) {
      // Gives up this operation's share of the job. With two operations waiting, releasing one
      // leaves the transfer running for the other. A finished job has no request and needs no
      // abort.
      if (op.current && --op.current->waiters == 0 && op.current->request) {
        // Nobody else wants this bundle: stop fetching it.
        op.current->abandoned = true;
        op.current->request->Abort();
        // Taken out so that a later operation starts a new transfer instead of joining the aborted
        // one.
        jobs_.erase(op.current->entry.sha256);
      }
      if (op.catalogRequest && !op.catalogRequest->isDone()) op.catalogRequest->Abort();
      remove = true;
    } else if (Advance(op)) {
      if (op.current) --op.current->waiters;
      finished.push_back(op.handle);
      remove = true;
    }
    if (remove) {
      // The next operation slides into slot i, so the index stays put, and the reference op must
      // not be used after this.
      operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Callbacks last: they may start new operations, which run from the next Pump.
  for (ContentOperationPtr& handle : finished) handle->RunCallbacks();
}

}  // namespace sky
