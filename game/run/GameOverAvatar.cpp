#include "game/run/GameOverAvatar.h"

#include "game/backend/AvatarList.h"

#include <fmt/format.h>

#include <span>

#include "platform/content/BundleRequest.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/TextAsset.h"
#include "platform/http/HttpClient.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/ModelData.h"

namespace skyvane::gameover {

namespace {
// Bundles arrive from the network and their models must be whole in themselves: a model that names outside
// files is looked for here, where nothing is, and fails to load instead of reading the player's disk.
constexpr const char* kNoOutsideFiles = "/nonexistent/skyvane-bundle-model";

void SetLayerRecursively(sky::Transform* t, int layer) {
  t->gameObject()->set_layer(layer);
  for (sky::Transform* child : t->children()) SetLayerRecursively(child, layer);
}
}  // namespace

std::string DefaultAvatarBundleUrl() {
  auto list = sky::Resources::Load<sky::TextAsset>(kDefaultAvatarList);
  if (!list) {
    sky::Log::Warning(fmt::format("Game over: no default avatar list '{}'; no avatar is shown", kDefaultAvatarList));
    return {};
  }
  const std::string url = FirstAvatarBundleUrl(list->text());
  if (url.empty())
    sky::Log::Warning(fmt::format("Game over: the default avatar list '{}' names no bundle; no avatar is shown",
                                  kDefaultAvatarList));
  return url;
}

void FetchAvatarBundle(const std::string& url, sky::Ref<sky::Behaviour> owner, BundleReady onReady) {
  if (url.empty()) return;
  // The completion holds the download until it has run.
  auto download = sky::BundleRequest::Create(url);
  sky::HttpClient::Shared().Send(download->request(), [owner, download, onReady](sky::HttpRequest& request) {
    if (!owner) return;  // the scene went away while the bundle was on its way
    if (request.result() != sky::HttpResult::Success || !download->bundle()) {
      sky::Log::Error(fmt::format("Game over: the avatar bundle '{}' could not be fetched ({}: {})", request.url(),
                                  sky::HttpResultName(request.result()), request.error()));
      return;
    }
    onReady(*download->bundle(), download->url());
  });
}

sky::GameObject* ShowBundleAvatar(const sky::ContentBundle& bundle, std::string_view url, sky::Transform* parent) {
  const std::string name = sky::BundleRequest::NameOf(url);
  const sky::BundleEntry* entry = bundle.FindModel(name);
  if (!entry) {
    sky::Log::Error(fmt::format("Game over: bundle '{}' holds no model named '{}'", bundle.label(), name));
    return nullptr;
  }
  std::string bytes;
  if (!bundle.LoadAssetBytes(*entry, bytes)) return nullptr;
  sky::ModelAsset model;
  model.set_name(name);
  model.data = sky::GltfLoader::LoadMemory(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), kNoOutsideFiles, name);
  if (!model.data) return nullptr;
  sky::GameObject* avatar = model.Instantiate(parent);
  if (!avatar) return nullptr;
  const int layer = sky::LayerMask::NameToLayer(kAvatarLayer);
  if (layer < 0) {
    sky::Log::Warning(fmt::format("Game over: there is no \"{}\" layer; the avatar keeps its own", kAvatarLayer));
    return avatar;
  }
  SetLayerRecursively(avatar->transform(), layer);
  return avatar;
}

}  // namespace skyvane::gameover
