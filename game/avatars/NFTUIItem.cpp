/*
 * Fills one row of the avatar list, fetches its picture and model, and puts a copy of the model on
 * the turntable. SetModel stores the record, so it has to come before GetDownloadedModel, which
 * reads the addresses from it. The arrived bundle goes to OnAssetDownload, which dresses the
 * shared materials, reports the end of the download and then places the copy. isSelected ties
 * selection and download together, because a row may be selected while its model is still on its
 * way.
 */
#include "game/avatars/NFTUIItem.h"

#include <fmt/format.h>

#include "game/avatars/AvatarDressing.h"
#include "game/backend/ResourceManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/content/BundleRequest.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/ModelData.h"
#include "platform/render/Texture.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace skyvane {

void NFTUIItem::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("name", name);
  v("picture", picture);
  v("Avtr_shader", Avtr_shader);
  v("animatorToSet", animatorToSet);
  v("activeStateObj", activeStateObj);
  v("index", index);
  v("isSelected", isSelected);
}

void NFTUIItem::SetModel(const KestrixInventoryResponse& item, int32_t ind) {
  refmodelKestrix = item;
  if (sky::Text* label = name.Get()) label->set_text(item.name);
  index = ind;
}

void NFTUIItem::SetModel(const NFTItem& item, int32_t ind) {
  refmodel = item;
  if (sky::Text* label = name.Get()) label->set_text(item.name);
  index = ind;
}

void NFTUIItem::GetDownloadedModel(sky::GameObject* characterRootObject, std::function<void()> OnComplete) {
  sky::Log::Info("UI1");
  OnAvatarDownloadComplete = std::move(OnComplete);
  sky::Log::Info("UI2");
  // The answers may come after the row has been destroyed, so the callbacks hold a Ref and look
  // the row up again instead of capturing this.
  sky::Ref<NFTUIItem> self(this);
  if (sky::RawImage* image = picture.Get(); image && !refmodelKestrix.thumbnail_url.empty()) {
    ResourceManager::Instance()->GetTexture(refmodelKestrix.thumbnail_url, [self](DownloadContent& content) {
      NFTUIItem* row = self.Get();
      if (sky::RawImage* target = row ? row->picture.Get() : nullptr) target->set_texture(TextureOf(content.dataToReturn));
    });
  }
  if (refmodelKestrix.webgl_url.empty()) {
    sky::Log::Warning(fmt::format("The avatar '{}' names no bundle; its row has no model", refmodelKestrix.name));
    // Set before the report, so that a callback asking downloadFailed() gets the right answer; the
    // other failure paths keep the same order.
    downloadFailed_ = true;
    DownloadEnded();
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = refmodelKestrix.webgl_url;
  // The turntable travels with the request and is read back in OnAssetDownload; without one the
  // copy goes under the row itself.
  if (characterRootObject) content->cachedDataInstance = characterRootObject->transform();
  ResourceManager::Instance()->GetAsset(
      content,
      [self](DownloadContent& arrived) {
        if (NFTUIItem* row = self.Get()) row->OnAssetDownload(arrived);
      },
      [self](const std::string&) {
        if (NFTUIItem* row = self.Get()) {
          row->downloadFailed_ = true;
          row->DownloadEnded();
        }
      });
}

void NFTUIItem::DownloadEnded() {
  // Reported once, whatever the outcome: the loading screen counts these.
  if (std::exchange(downloadEnded_, true)) return;
  if (OnAvatarDownloadComplete) OnAvatarDownloadComplete();
}

void NFTUIItem::OnAssetDownload(DownloadContent& content) {
  bundle = BundleOf(content.dataToReturn);
  auto* parent = dynamic_cast<sky::Transform*>(content.cachedDataInstance.Get());
  const std::string fileName = sky::BundleRequest::NameOf(refmodelKestrix.webgl_url);
  std::shared_ptr<sky::ModelAsset> model =
      bundle ? ResourceManager::Instance()->LoadModel(*bundle, refmodelKestrix.webgl_url) : nullptr;
  if (!model) {
    downloadFailed_ = true;
    DownloadEnded();
    return;
  }
  // The bundle's shared materials, before any copy is made: every copy of this avatar wears them.
  const sky::ShaderPtr shader = Avtr_shader.empty() ? nullptr : sky::Shader::Find(Avtr_shader);
  for (const sky::MaterialPtr& material : model->data->materials)
    if (material) AvatarDressing::DressMaterial(*material, fileName, shader);
  // Reported before the copy exists: while the callback runs on a first download, avatar_model is
  // still empty and Set3DModelState returns false.
  DownloadEnded();

  // On the turntable, square to it, on the turntable's layer (the one its camera draws).
  sky::GameObject* copy = model->Instantiate(parent ? parent : transform());
  if (!copy) return;
  // The old copy goes only once a new one exists, so an Instantiate that gives nothing leaves the
  // row its previous model.
  if (sky::GameObject* old = avatar_model.Get()) sky::Destroy(old);
  copy->transform()->set_localPosition(sky::Vector3::zero());
  copy->transform()->set_localScale(sky::Vector3::one());
  copy->transform()->set_localEulerAngles(sky::Vector3::zero());
  const int layer = parent ? parent->gameObject()->layer() : gameObject()->layer();
  for (sky::Transform* t : copy->GetComponentsInChildren<sky::Transform>(true)) t->gameObject()->set_layer(layer);
  if (animatorToSet) {
    auto* animator = copy->GetComponent<sky::Animator>();
    if (!animator) animator = copy->AddComponent<sky::Animator>();
    animator->set_runtimeAnimatorController(animatorToSet);
  }
  avatar_model = copy;
  // The selection may have changed during the download; isSelected holds the latest state, so a
  // copy arriving for a row no longer selected stays hidden.
  copy->SetActive(isSelected);
}

// Leaves the model alone: for one already on the turntable the caller also has to call
// Set3DModelState.
void NFTUIItem::SetItemState(bool val) {
  if (sky::GameObject* highlight = activeStateObj.Get()) highlight->SetActive(val);
  isSelected = val;
}

bool NFTUIItem::Set3DModelState(bool val) {
  sky::GameObject* model = avatar_model.Get();
  if (!model) return false;
  model->SetActive(val);
  return true;
}

}  // namespace skyvane
