/*
 * Turns the selected avatar's bundle address into a model handed to a callback, and builds such a
 * model under a given parent. A fetch may end long after the request, so both handlers carry
 * copies of the callback and of a reference to its owner, which is tested before the callback
 * runs. An empty address, a failed download, a missing bundle and an unloadable model all meet in
 * one fallback that loads the built-in rig.
 */
#include "game/run/GameOverAvatar.h"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "game/backend/AvatarList.h"
#include "game/backend/ResourceManager.h"
#include "platform/content/ContentBundle.h"
#include "platform/render/ModelAsset.h"

namespace skyvane::gameover {

namespace {

void SetLayerRecursively(sky::Transform* t, int layer) {
  t->gameObject()->set_layer(layer);
  for (sky::Transform* child : t->children()) SetLayerRecursively(child, layer);
}

void WithFallback(const sky::Ref<sky::Behaviour>& owner, const ModelReady& onReady) {
  if (!owner) return;
  auto rig = sky::Resources::Load<sky::ModelAsset>(kFallbackAvatarModel);
  if (!rig) {
    sky::Log::Warning(fmt::format("End screen: no built-in avatar '{}' either; no avatar is shown", kFallbackAvatarModel));
    return;
  }
  onReady(*rig);
}

}  // namespace

void FetchSelectedAvatar(sky::Ref<sky::Behaviour> owner, ModelReady onReady) {
  const std::string url = SelectedAvatar().webgl_url;
  // With no address the callback runs before this function returns, so the caller must be ready
  // for it when it makes the call.
  if (url.empty()) {
    sky::Log::Warning("End screen: no avatar is selected; the built-in rig is shown");
    WithFallback(owner, onReady);
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = url;
  ResourceManager::Instance()->GetAsset(
      content,
      [owner, onReady](DownloadContent& arrived) {
        if (!owner) return;  // the scene went away while the bundle was on its way
        std::shared_ptr<sky::ContentBundle> bundle = BundleOf(arrived.dataToReturn);
        std::shared_ptr<sky::ModelAsset> model =
            bundle ? ResourceManager::Instance()->LoadModel(*bundle, arrived.url) : nullptr;
        if (model) onReady(*model);
        else WithFallback(owner, onReady);
      },
      [owner, onReady](const std::string&) { WithFallback(owner, onReady); });
}

sky::GameObject* PlaceAvatar(const sky::ModelAsset& model, sky::Transform* parent) {
  sky::GameObject* avatar = model.Instantiate(parent);
  if (!avatar) return nullptr;
  const int layer = sky::LayerMask::NameToLayer(kAvatarLayer);
  // The avatar is still returned here, so an unknown layer name costs only the layer change.
  if (layer < 0) {
    sky::Log::Warning(fmt::format("End screen: there is no \"{}\" layer; the avatar keeps its own", kAvatarLayer));
    return avatar;
  }
  SetLayerRecursively(avatar->transform(), layer);
  return avatar;
}

}  // namespace skyvane::gameover
