/*
 * Fetches textures, raw bytes and content bundles by address and keeps the results in memory, so
 * later requests are answered from the cache. A request that misses the cache joins the waiting
 * list for its kind and key, and only the first to join starts a download. Fetch installs the
 * callbacks that lead to Finished or Failed, which take the list out and answer everyone on it.
 * Models read from bundles have a second cache of their own.
 */
#include "game/backend/ResourceManager.h"

#include <span>

#include <fmt/format.h>

#include "game/backend/DownloadManager.h"
#include "platform/content/BundleRequest.h"
#include "platform/content/ContentBundle.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/ModelData.h"
#include "platform/render/Texture.h"

namespace skyvane {

namespace {
// Bundles come from outside and their models must be whole in themselves: a model that names outside files is
// looked for here, where nothing is, and fails to load instead of reading the player's disk.
constexpr const char* kNoOutsideFiles = "/nonexistent/skyvane-bundle-model";
// Bytes are kept under their own key: no address holds a space, so none can name this entry by mistake.
std::string BytesKey(const std::string& url) { return "bytes " + url; }
}  // namespace

// The first instance stays and survives scene loads. A later duplicate destroys its own game
// object and returns before it can replace the registered one.
void ResourceManager::Awake() {
  if (ResourceManager* existing = Current(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  SetInstance(this);
  sky::DontDestroyOnLoad(gameObject());
}

const DownloadedObject* ResourceManager::HasDataInCache(const std::string& url) const {
  auto it = resources.find(url);
  return it == resources.end() ? nullptr : &it->second;
}

// Returns true when the request is refused; onFail has then already been called and the caller
// must only return. With a picture cached and a bundle wanted, isBundle is false and the
// comparison's right side true, so the request is refused. A missing or empty entry refuses
// nothing. Raw bytes skip this test because they have keys of their own.
bool ResourceManager::RefusedAsOtherKind(const std::string& url, Kind wanted, const FailCallback& onFail) const {
  const DownloadedObject* cached = HasDataInCache(url);
  if (!cached || IsEmpty(*cached)) return false;
  const bool isBundle = BundleOf(*cached) != nullptr;
  if (isBundle == (wanted == Kind::Bundle)) return false;
  const std::string why = isBundle ? "the address holds a content bundle, not a picture"
                                   : "the address holds a picture, not a content bundle";
  sky::Log::Error(fmt::format("Could not use '{}': {}", url, why));
  if (onFail) onFail(why);
  return true;
}

void ResourceManager::CallBack(const std::string& url, const DownloadedObject& cached,
                               const SuccessCallback& onGetSuccess) {
  if (!onGetSuccess) return;
  DownloadContent content;
  content.url = url;
  content.dataToReturn = cached;
  onGetSuccess(content);
}

// Returns true only to the caller that opened the list, and that caller must start the fetch.
// Three requests in a row for one key get true, false, false, and so share one download. The entry
// has to be erased when the download ends, or the key would never be fetched again.
bool ResourceManager::Join(Kind kind, const std::string& key, Waiter waiter) {
  WaitingList& waiting = Waiting(kind);
  auto [it, first] = waiting.try_emplace(key);
  it->second.push_back(std::move(waiter));
  return first;
}

void ResourceManager::GetTexture(const std::string& url, SuccessCallback onGetSuccess, FailCallback onFail) {
  if (RefusedAsOtherKind(url, Kind::Texture, onFail)) return;
  if (const DownloadedObject* cached = HasDataInCache(url); cached && TextureOf(*cached)) {
    sky::Log::Info("From resources");
    CallBack(url, *cached, onGetSuccess);
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = url;
  // Joining comes before the fetch, so Finished finds this waiter however soon the download ends.
  if (!Join(Kind::Texture, url, {content, std::move(onGetSuccess), std::move(onFail)})) return;
  sky::Log::Info("Downloading");
  content->request = DownloadRequest::ForTexture(url);
  Fetch(Kind::Texture, url, content);
}

void ResourceManager::GetBytes(const std::string& url, SuccessCallback onGetSuccess, FailCallback onFail) {
  // The prefixed key is used for the cache and the waiting list only; the content handed to the
  // caller carries the plain address.
  const std::string key = BytesKey(url);
  if (const DownloadedObject* cached = HasDataInCache(key); cached && BytesOf(*cached)) {
    CallBack(url, *cached, onGetSuccess);
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = url;
  if (!Join(Kind::Bytes, key, {content, std::move(onGetSuccess), std::move(onFail)})) return;
  content->request = DownloadRequest::ForBytes(url);
  Fetch(Kind::Bytes, key, content);
}

// Fills the caller's own `data` object instead of a new one, on a cache hit as well as after a
// download. With a null `data` neither callback is called.
void ResourceManager::GetAsset(std::shared_ptr<DownloadContent> data, SuccessCallback onGetSuccess, FailCallback onFail) {
  if (!data) return;
  const std::string url = data->url;
  if (RefusedAsOtherKind(url, Kind::Bundle, onFail)) return;
  if (const DownloadedObject* cached = HasDataInCache(url); cached && BundleOf(*cached)) {
    data->dataToReturn = *cached;
    if (onGetSuccess) onGetSuccess(*data);
    return;
  }
  if (!Join(Kind::Bundle, url, {data, std::move(onGetSuccess), std::move(onFail)})) return;
  sky::Log::Info("data.url " + url);
  data->request = DownloadRequest::ForBundle(url);
  Fetch(Kind::Bundle, url, data);
}

void ResourceManager::Fetch(Kind kind, const std::string& key, std::shared_ptr<DownloadContent> content) {
  ++fetchesStarted_;
  // The download can outlast this component, so the callbacks look it up through the handle and do
  // nothing once it is gone.
  sky::Ref<ResourceManager> self(this);
  content->OnSuccess = [self, kind, key](DownloadContent& fetched) {
    if (ResourceManager* cache = self.Get()) cache->Finished(kind, key, fetched);
  };
  // `content` owns the OnFail callback; a shared pointer captured in it would make the object keep
  // itself alive for good.
  std::weak_ptr<DownloadContent> weak = content;
  content->OnFail = [self, kind, key, weak] {
    ResourceManager* cache = self.Get();
    std::shared_ptr<DownloadContent> fetched = weak.lock();
    if (cache) cache->Failed(kind, key, fetched ? fetched->FailureText() : "the download was dropped");
  };
  DownloadManager::Instance()->StartDownload(std::move(content));
}

void ResourceManager::Finished(Kind kind, const std::string& key, DownloadContent& fetched) {
  // The first kind found at an address is the one kept; the other kind's askers still get what they asked for.
  resources.emplace(key, fetched.dataToReturn);
  WaitingList& waiting = Waiting(kind);
  auto it = waiting.find(key);
  if (it == waiting.end()) return;
  // Taken out first: a callback may ask for this address again.
  std::vector<Waiter> waiters = std::move(it->second);
  waiting.erase(it);
  for (Waiter& w : waiters) {
    // Each waiter has its own content object, so the result is copied into every one before its
    // callback sees it.
    w.content->dataToReturn = fetched.dataToReturn;
    if (w.onSuccess) w.onSuccess(*w.content);
  }
}

void ResourceManager::Failed(Kind kind, const std::string& key, const std::string& why) {
  WaitingList& waiting = Waiting(kind);
  auto it = waiting.find(key);
  // For raw bytes the key is not the address, so the log takes the address from the first waiter
  // and falls back to the key when nobody waits.
  const std::string url = it != waiting.end() && !it->second.empty() ? it->second.front().content->url : key;
  sky::Log::Error(fmt::format("Could not download '{}': {}", url, why));
  if (it == waiting.end()) return;
  // Nothing is stored in the cache on failure, so a callback that asks again opens a new list and
  // starts a new download.
  std::vector<Waiter> waiters = std::move(it->second);
  waiting.erase(it);
  for (Waiter& w : waiters)
    if (w.onFail) w.onFail(why);
}

// Results are kept by address alone: once an address has an entry, `bundle` is no longer looked
// at. The model's name inside the bundle is derived from the address too.
std::shared_ptr<sky::ModelAsset> ResourceManager::LoadModel(const sky::ContentBundle& bundle, const std::string& url) {
  // Tests for the entry, not for a model: a stored null is the result of an earlier failed load
  // and is returned as it is.
  if (auto it = models_.find(url); it != models_.end()) return it->second;
  std::shared_ptr<sky::ModelAsset> model;
  const std::string name = sky::BundleRequest::NameOf(url);
  if (const sky::BundleEntry* entry = bundle.FindModel(name); !entry) {
    sky::Log::Error(fmt::format("The bundle '{}' holds no model named '{}'", url, name));
  } else if (std::string bytes; bundle.LoadAssetBytes(*entry, bytes)) {
    auto data = sky::GltfLoader::LoadMemory(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), kNoOutsideFiles, name);
    if (data) {
      model = std::make_shared<sky::ModelAsset>();
      model->set_name(name);
      model->data = std::move(data);
    }
  }
  // A model that does not load is not read again for every copy asked for.
  models_.emplace(url, model);
  return model;
}

}  // namespace skyvane
