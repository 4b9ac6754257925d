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

void ResourceManager::GetTexture(const std::string& url, SuccessCallback onGetSuccess, FailCallback onFail) {
  if (const DownloadedObject* cached = HasDataInCache(url); cached && TextureOf(*cached)) {
    sky::Log::Info("From resources");
    if (onGetSuccess) {
      DownloadContent content;
      content.url = url;
      content.dataToReturn = *cached;
      onGetSuccess(content);
    }
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = url;
  const bool first = waiting_.find(url) == waiting_.end();
  waiting_[url].push_back({content, std::move(onGetSuccess), std::move(onFail)});
  if (!first) return;
  sky::Log::Info("Downloading");
  content->request = DownloadRequest::ForTexture(url);
  Fetch(url, content);
}

void ResourceManager::GetBytes(const std::string& url, SuccessCallback onGetSuccess, FailCallback onFail) {
  const std::string key = BytesKey(url);
  if (const DownloadedObject* cached = HasDataInCache(key); cached && BytesOf(*cached)) {
    if (onGetSuccess) {
      DownloadContent content;
      content.url = url;
      content.dataToReturn = *cached;
      onGetSuccess(content);
    }
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = url;
  const bool first = waiting_.find(key) == waiting_.end();
  waiting_[key].push_back({content, std::move(onGetSuccess), std::move(onFail)});
  if (!first) return;
  content->request = DownloadRequest::ForBytes(url);
  Fetch(key, content);
}

void ResourceManager::GetAsset(std::shared_ptr<DownloadContent> data, SuccessCallback onGetSuccess, FailCallback onFail) {
  if (!data) return;
  const std::string url = data->url;
  if (const DownloadedObject* cached = HasDataInCache(url); cached && BundleOf(*cached)) {
    data->dataToReturn = *cached;
    if (onGetSuccess) onGetSuccess(*data);
    return;
  }
  const bool first = waiting_.find(url) == waiting_.end();
  waiting_[url].push_back({data, std::move(onGetSuccess), std::move(onFail)});
  if (!first) return;
  sky::Log::Info("data.url " + url);
  data->request = DownloadRequest::ForBundle(url);
  Fetch(url, data);
}

void ResourceManager::Fetch(const std::string& key, std::shared_ptr<DownloadContent> content) {
  ++fetchesStarted_;
  sky::Ref<ResourceManager> self(this);
  content->OnSuccess = [self, key](DownloadContent& fetched) {
    if (ResourceManager* cache = self.Get()) cache->Finished(key, fetched);
  };
  std::weak_ptr<DownloadContent> weak = content;
  content->OnFail = [self, key, weak] {
    ResourceManager* cache = self.Get();
    std::shared_ptr<DownloadContent> fetched = weak.lock();
    if (cache) cache->Failed(key, fetched ? fetched->FailureText() : "the download was dropped");
  };
  DownloadManager::Instance()->StartDownload(std::move(content));
}

void ResourceManager::Finished(const std::string& key, DownloadContent& fetched) {
  resources.emplace(key, fetched.dataToReturn);
  auto it = waiting_.find(key);
  if (it == waiting_.end()) return;
  // Taken out first: a callback may ask for this address again.
  std::vector<Waiter> waiters = std::move(it->second);
  waiting_.erase(it);
  for (Waiter& w : waiters) {
    w.content->dataToReturn = fetched.dataToReturn;
    if (w.onSuccess) w.onSuccess(*w.content);
  }
}

void ResourceManager::Failed(const std::string& key, const std::string& why) {
  auto it = waiting_.find(key);
  const std::string url = it != waiting_.end() && !it->second.empty() ? it->second.front().content->url : key;
  sky::Log::Error(fmt::format("Could not download '{}': {}", url, why));
  if (it == waiting_.end()) return;
  std::vector<Waiter> waiters = std::move(it->second);
  waiting_.erase(it);
  for (Waiter& w : waiters)
    if (w.onFail) w.onFail(why);
}

std::shared_ptr<sky::ModelAsset> ResourceManager::LoadModel(const sky::ContentBundle& bundle, const std::string& url) {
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
