// The one way the game fetches avatar bundles and pictures by URL: each address is fetched once per run of
// the program and kept in memory from then on, and asking again while a fetch is on its way waits for that
// fetch instead of starting another. Entries are keyed by the whole address (two addresses that end in the
// same file name are two bundles); a file asked for as bytes is kept apart from a picture at the same address.
// An address holds a picture or a bundle, not both: asking for a picture where a bundle was found (or the other
// way round) is refused with a line, never answered with the wrong kind, and asks of different kinds for one
// address never share a fetch. Failures are not kept: a later ask tries again. The models inside bundles are
// read once per address too, so every copy of an avatar shares one set of materials.
//
// The run's screens and the menus fetch their pictures through it, so it sits in the backend layer with the
// queue it uses (DownloadManager.h). One per run of the program, kept across scene loads.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/backend/DownloadContent.h"
#include "game/core/SingletonComponent.h"

namespace sky {
class ModelAsset;
}

namespace skyvane {

class ResourceManager : public SingletonComponent<ResourceManager> {
 public:
  using SuccessCallback = std::function<void(DownloadContent& content)>;
  // Hears why a fetch produced nothing (the reason has been logged already).
  using FailCallback = std::function<void(const std::string& why)>;

  std::unordered_map<std::string, DownloadedObject> resources;

  // The picture at `url`: the callback gets a content whose dataToReturn is the texture.
  // An address cached as a bundle is refused: `onFail` hears why.
  void GetTexture(const std::string& url, SuccessCallback onGetSuccess, FailCallback onFail = nullptr);
  // The bytes at `url` (an animated profile picture, read by the caller): the callback gets a content whose
  // dataToReturn holds them (BytesOf).
  void GetBytes(const std::string& url, SuccessCallback onGetSuccess, FailCallback onFail = nullptr);
  // The bundle at `data->url`; the callback gets `data` with dataToReturn set to the bundle (and its
  // cachedDataInstance as the caller left it). An address cached as a picture is refused: `onFail` hears why.
  void GetAsset(std::shared_ptr<DownloadContent> data, SuccessCallback onGetSuccess, FailCallback onFail = nullptr);
  // The cached object under `url`, or null.
  const DownloadedObject* HasDataInCache(const std::string& url) const;

  // The model a bundle holds under the file name of its address, read once per address. Null (reported once
  // per address) when the bundle holds no such model or it does not load.
  std::shared_ptr<sky::ModelAsset> LoadModel(const sky::ContentBundle& bundle, const std::string& url);

  // Fetches started since this manager was made (a fetch a cached or waiting address needs is not one).
  int fetchesStarted() const { return fetchesStarted_; }

  void Awake() override;

 protected:
  friend struct sky::ComponentAccess;
  ResourceManager() = default;

 private:
  struct Waiter {
    std::shared_ptr<DownloadContent> content;
    SuccessCallback onSuccess;
    FailCallback onFail;
  };
  using Kind = DownloadRequest::Kind;
  using WaitingList = std::unordered_map<std::string, std::vector<Waiter>>;

  // Whether `url` is cached as the other of picture and bundle; if so the ask is refused with a line and
  // `onFail` hears why.
  bool RefusedAsOtherKind(const std::string& url, Kind wanted, const FailCallback& onFail) const;
  // Answers an ask from the cache, in the same call.
  static void CallBack(const std::string& url, const DownloadedObject& cached, const SuccessCallback& onGetSuccess);
  // Adds an asker for `key` of its kind; true for the first, whose content is then fetched.
  bool Join(Kind kind, const std::string& key, Waiter waiter);
  // Starts the one fetch of its kind kept under `key`; the first waiter's content is the one the queue runs.
  void Fetch(Kind kind, const std::string& key, std::shared_ptr<DownloadContent> content);
  void Finished(Kind kind, const std::string& key, DownloadContent& fetched);
  void Failed(Kind kind, const std::string& key, const std::string& why);
  WaitingList& Waiting(Kind kind) { return waiting_[static_cast<size_t>(kind)]; }

  // One list of askers per kind (bundle, picture, bytes), so kinds never share a fetch.
  std::array<WaitingList, 3> waiting_;
  std::unordered_map<std::string, std::shared_ptr<sky::ModelAsset>> models_;
  int fetchesStarted_ = 0;
};

}  // namespace skyvane
