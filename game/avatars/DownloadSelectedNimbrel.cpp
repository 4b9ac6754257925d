/*
 * Keeps a menu scene's avatar in step with the selected one. Update compares the selected address
 * with shownUrl_ each frame and calls Request on a difference; the answer goes to OnAssetDownload,
 * which swaps the model in. OnDisable destroys the model and clears the address, so enabling the
 * object starts over.
 */
#include "game/avatars/DownloadSelectedNimbrel.h"

#include <fmt/format.h>

#include "game/avatars/AvatarDressing.h"
#include "game/backend/AvatarList.h"
#include "game/backend/ResourceManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/content/BundleRequest.h"
#include "platform/render/ModelAsset.h"

namespace skyvane {

void DownloadSelectedNimbrel::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("characterParent", characterParent);
  v("animatorToSet", animatorToSet);
  v("placeholder", placeholder);
}

void DownloadSelectedNimbrel::OnEnable() {
  if (!player) Request();
}

void DownloadSelectedNimbrel::OnDisable() {
  // Made again (from the cache) the next time.
  if (sky::GameObject* shown = player.Get()) sky::Destroy(shown);
  player = nullptr;
  shownUrl_.clear();
}

void DownloadSelectedNimbrel::Update() {
  // The player picked another avatar in the selection panel.
  if (SelectedAvatar().webgl_url != shownUrl_) Request();
}

void DownloadSelectedNimbrel::Request() {
  const KestrixInventoryResponse& selected = SelectedAvatar();
  // Noted before the download begins, so Update does not ask again every frame while it runs. A
  // failed download keeps the address too, and is not retried until the selection changes or the
  // object is enabled again.
  shownUrl_ = selected.webgl_url;
  if (shownUrl_.empty()) {
    ShowPlaceholder(true);
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = shownUrl_;
  sky::Ref<DownloadSelectedNimbrel> self(this);
  ResourceManager::Instance()->GetAsset(
      content,
      [self](DownloadContent& arrived) {
        DownloadSelectedNimbrel* menu = self.Get();
        // An answer counts if the menu still exists, is enabled and still wants this address; one
        // for an avatar the player has since left is dropped.
        if (menu && menu->isActiveAndEnabled() && arrived.url == menu->shownUrl_) menu->OnAssetDownload(arrived);
      },
      [self](const std::string&) {
        if (DownloadSelectedNimbrel* menu = self.Get()) menu->ShowPlaceholder(true);
      });
}

void DownloadSelectedNimbrel::OnAssetDownload(DownloadContent& content) {
  std::shared_ptr<sky::ContentBundle> bundle = BundleOf(content.dataToReturn);
  std::shared_ptr<sky::ModelAsset> model = bundle ? ResourceManager::Instance()->LoadModel(*bundle, content.url) : nullptr;
  sky::GameObject* created = model ? model->Instantiate(characterParent ? characterParent.Get() : transform()) : nullptr;
  if (!created) {
    ShowPlaceholder(true);
    return;
  }
  // The old model goes once the new one has been created, so the place is not empty during the
  // download.
  if (sky::GameObject* old = player.Get()) sky::Destroy(old);
  player = created;
  const int layer = created->transform()->parent() ? created->transform()->parent()->gameObject()->layer() : 0;
  // The model takes its parent's layer throughout, inactive parts included, or layer 0 when it has
  // no parent.
  for (sky::Transform* t : created->GetComponentsInChildren<sky::Transform>(true)) t->gameObject()->set_layer(layer);
  AvatarDressing::DressRenderers(created, sky::BundleRequest::NameOf(content.url), false, nullptr);
  auto* animator = created->GetComponent<sky::Animator>();
  if (!animator) animator = created->AddComponent<sky::Animator>();
  if (animatorToSet) animator->set_runtimeAnimatorController(animatorToSet);
  ShowPlaceholder(false);
}

void DownloadSelectedNimbrel::ShowPlaceholder(bool show) {
  if (sky::GameObject* stand = placeholder.Get()) stand->SetActive(show);
}

}  // namespace skyvane
