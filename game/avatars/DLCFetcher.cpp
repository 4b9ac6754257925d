/*
 * Gets an avatar bundle and puts its model on the racing avatar. Start and the remote call both
 * lead to RequestAvatar, which starts the download; its answer ends in OnASsetDownload or, on
 * failure, in WearBuiltInRig. Both of those pass through FinishDressing, which turns movement on,
 * so a failed download does not hold up the run. requested_ ties an answer to the latest request,
 * and remoteDressed_ lets a remote copy be dressed from one call.
 */
#include "game/avatars/DLCFetcher.h"

#include <fmt/format.h>

#include "game/avatars/AvatarDressing.h"
#include "game/avatars/IAvatarAnimatorUser.h"
#include "game/backend/APIController.h"
#include "game/backend/AvatarList.h"
#include "game/backend/ResourceManager.h"
#include "game/core/GameController.h"
#include "game/player/PlayerMovement.h"
#include "platform/anim/Animator.h"
#include "platform/content/BundleRequest.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/Renderer.h"

namespace skyvane {

namespace {
// Searches depth first: a child is tested, then everything below it, then its next sibling. The
// starting transform itself is not tested, and the first match wins when names repeat.
sky::GameObject* FindDescendant(sky::Transform* t, std::string_view name) {
  for (sky::Transform* c : t->children()) {
    if (c->gameObject()->name() == name) return c->gameObject();
    if (sky::GameObject* found = FindDescendant(c, name)) return found;
  }
  return nullptr;
}

// The avatar the game knows under `name`: a default avatar, or an item of the player's inventory.
bool KnownAvatar(const std::string& name, KestrixInventoryResponse& out) {
  if (name.empty()) return false;
  if (const KestrixInventoryResponse* known = FindDefaultAvatar(name)) {
    out = *known;
    return true;
  }
  GameController* hub = GameController::Current();
  APIController* api = hub ? hub->_ApiController.Get() : nullptr;
  if (!api) return false;
  for (const NFTItem& item : api->UserInventory.result.data) {
    // An item without an address is passed over, so a later item of the same name that has one can
    // still match.
    if (item.name != name || item.webgl_url.empty()) continue;
    out = KestrixInventoryResponse{};
    out.name = item.name;
    out.webgl_url = item.webgl_url;
    out.large_image_url = item.large_image_url;
    out.thumbnail_url = item.thumbnail_url;
    out.code = item.code;
    out.parent_code = item.parent_code;
    out.itemId = item.id;
    return true;
  }
  return false;
}
}  // namespace

void DLCFetcher::Start() {
  currentCharacter_ = Character{};
  GameController* hub = GameController::Current();
  // In a race a copy owned by another player requests nothing here; it is dressed when the owner's
  // call arrives.
  if (hub && hub->selectedGameMode == GameModes::Multiplayer) {
    SpawnRemotePlayerCharacter();
    if (Owned()) FetchDlc();
  } else {
    FetchDlc();
  }
}

// An avatar without a network view counts as this device's own.
bool DLCFetcher::Owned() const {
  const auto* view = gameObject()->GetComponent<sky::NetworkView>();
  return !view || view->IsMine();
}

void DLCFetcher::FetchDlc() { RequestAvatar(SelectedAvatar()); }

void DLCFetcher::SpawnRemotePlayerCharacter() {
  auto* view = gameObject()->GetComponent<sky::NetworkView>();
  if (!view || !view->IsMine()) return;
  view->RPC(kSpawnRemotePlayerCharacterRPC, sky::RpcTarget::Others, {sky::JsonUtility::ToJson(SelectedAvatar())});
}

bool DLCFetcher::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  if (method != kSpawnRemotePlayerCharacterRPC) return false;
  const auto* view = gameObject()->GetComponent<sky::NetworkView>();
  const int32_t sender = sky::NetworkView::CurrentCallInfo().Sender;
  // Only the avatar's own player says what it wears, and only on the other devices' copies.
  if (Owned()) {
    RefuseRemote("this device owns the avatar");
  } else if (view && view->OwnerActorNr != 0 && sender != view->OwnerActorNr) {
    RefuseRemote(fmt::format("player {} does not own it", sender));
  } else {
    SpawnRemotePlayerCharacterRPC(sky::RpcArgString(args, 0));
  }
  // A refused call was still meant for this component, so it counts as handled.
  return true;
}

void DLCFetcher::SpawnRemotePlayerCharacterRPC(const std::string& data) {
  if (remoteDressed_) {
    RefuseRemote("it is dressed already");
    return;
  }
  sky::Json record;
  std::string error;
  KestrixInventoryResponse told;
  if (!sky::JsonMapper::Parse(data, record, error) || !sky::JsonMapper::FromValue(record, told, error)) {
    RefuseRemote("the avatar record does not read: " + error);
    return;
  }
  KestrixInventoryResponse known;
  // Of the received record just the name is used from here on; the address and the codes come from
  // the game's own record.
  if (!KnownAvatar(told.name, known)) {
    RefuseRemote(fmt::format("'{}' is not an avatar this game knows", told.name));
    return;
  }
  // Set after the checks have passed, so a refused record does not keep a later good one from
  // dressing the copy.
  remoteDressed_ = true;
  RequestAvatar(known);
}

void DLCFetcher::RefuseRemote(const std::string& why) {
  // One line per avatar: a peer sending the same call again and again does not fill the log.
  if (std::exchange(remoteRefusalLogged_, true)) return;
  sky::Log::Warning(fmt::format("The other racer's avatar is not dressed from its call: {}", why));
}

void DLCFetcher::RequestAvatar(const KestrixInventoryResponse& avatar) {
  // Stored before the check for an empty address: a download still under way for an earlier avatar
  // then no longer matches and cannot replace the built-in rig.
  requested_ = avatar.webgl_url;
  if (avatar.webgl_url.empty()) {
    WearBuiltInRig(avatar.name.empty() ? "no avatar is selected" : fmt::format("'{}' names no bundle", avatar.name));
    return;
  }
  auto content = std::make_shared<DownloadContent>();
  content->url = avatar.webgl_url;
  content->cachedDataInstance = gameObject()->transform();
  // The avatar may be destroyed before the answer comes, so the callbacks hold a reference they
  // test instead of a bare pointer.
  sky::Ref<DLCFetcher> self(this);
  const std::string url = avatar.webgl_url;
  const std::string name = avatar.name;
  ResourceManager::Instance()->GetAsset(
      content,
      [self, url](DownloadContent& arrived) {
        DLCFetcher* fetcher = self.Get();
        if (fetcher && fetcher->requested_ == url) fetcher->OnASsetDownload(arrived);
      },
      [self, url, name](const std::string&) {
        DLCFetcher* fetcher = self.Get();
        if (fetcher && fetcher->requested_ == url)
          fetcher->WearBuiltInRig(fmt::format("the bundle of '{}' could not be downloaded", name));
      });
}

void DLCFetcher::OnASsetDownload(DownloadContent& _content) {
  std::shared_ptr<sky::ContentBundle> bundle = BundleOf(_content.dataToReturn);
  const std::string name = sky::BundleRequest::NameOf(_content.url);
  std::shared_ptr<sky::ModelAsset> model =
      bundle ? ResourceManager::Instance()->LoadModel(*bundle, _content.url) : nullptr;
  sky::GameObject* rig = LocalCharacter.Get();
  sky::GameObject* created = model ? model->Instantiate(gameObject()->transform()) : nullptr;
  // A missing bundle, a bundle without a model and a failed instantiation all end up here as null.
  if (!created) {
    WearBuiltInRig(fmt::format("the bundle '{}' gave no model", _content.url));
    return;
  }
  if (sky::GameObject* old = model_.Get(); old && old != created) sky::Destroy(old);
  model_ = created;
  worn_ = name;
  // The model takes the rig's place and pose, so the camera and the effects find the body where they expect.
  if (rig) {
    created->transform()->set_localPosition(rig->transform()->localPosition());
    created->transform()->set_localRotation(rig->transform()->localRotation());
    created->transform()->set_localScale(rig->transform()->localScale());
  }
  auto* animator = created->GetComponent<sky::Animator>();
  if (!animator) animator = created->AddComponent<sky::Animator>();
  if (auto* rigAnimator = rig ? rig->GetComponentInChildren<sky::Animator>(true) : nullptr)
    animator->set_runtimeAnimatorController(rigAnimator->runtimeAnimatorController());
  // Hidden once the new model exists, so a failed load leaves the rig's body visible.
  HideRigBody();
  FinishDressing();
  if (auto* movement = gameObject()->GetComponent<PlayerMovement>()) {
    movement->m_Anim = animator;
    SetLayerRecursively(created);
  }
  // The race's punch plays on the body the player sees.
  for (size_t i = 0; i < gameObject()->componentCount(); ++i)
    if (auto* user = dynamic_cast<IAvatarAnimatorUser*>(gameObject()->componentAt(i))) user->SetAnimator(animator);
  // No shader is passed, so the model's materials keep the one they came with.
  AvatarDressing::DressRenderers(created, name, true, nullptr);
}

// Fallback for an avatar with no address, a failed download and a bundle without a model. The
// empty worn_ marks that no downloaded avatar is worn.
void DLCFetcher::WearBuiltInRig(const std::string& why) {
  sky::Log::Info(fmt::format("The avatar wears its built-in rig: {}", why));
  worn_.clear();
  FinishDressing();
  sky::GameObject* rig = LocalCharacter.Get();
  if (auto* movement = gameObject()->GetComponent<PlayerMovement>(); movement && rig) {
    if (auto* animator = rig->GetComponentInChildren<sky::Animator>()) movement->m_Anim = animator;
    SetLayerRecursively(rig);
  }
}

// Movement and the start of the run come before the rig is looked up, so a scene without
// LocalCharacter still plays and just lacks the place for effects.
void DLCFetcher::FinishDressing() {
  if (auto* movement = gameObject()->GetComponent<PlayerMovement>()) movement->set_enabled(true);
  // This tests the component's own field, while Start decides by the hub's selectedGameMode. With
  // the field set, the run is not marked as started here.
  if (!isMultiplayer)
    if (GameController* gc = GameController::Current()) gc->isGameStarted = true;
  sky::GameObject* rig = LocalCharacter.Get();
  if (!rig) {
    sky::Log::Warning("DLCFetcher: no LocalCharacter set; the avatar has no rig for its effects");
    return;
  }
  // The built-in rig is recorded even when a downloaded model covers it, because the pelvis is
  // searched for in the rig.
  currentCharacter_.MainCharacter = rig;
  currentCharacter_.Pelvis = FindDescendant(rig->transform(), kPelvisName);
  if (!currentCharacter_.Pelvis)
    sky::Log::Warning(
        fmt::format("The avatar rig '{}' has no '{}'; effects attach to the rig", rig->name(), kPelvisName));
}

void DLCFetcher::HideRigBody() {
  sky::GameObject* rig = LocalCharacter.Get();
  if (!rig) return;
  for (sky::Renderer* renderer : rig->GetComponentsInChildren<sky::Renderer>(true)) renderer->set_enabled(false);
}

void DLCFetcher::SetLayerRecursively(sky::GameObject* obj) {
  if (!obj) return;
  int layer = sky::LayerMask::NameToLayer(kPlayerLayer);
  // A negative number means there is no layer of that name; the objects then keep the layers they
  // have.
  if (layer < 0) return;
  obj->set_layer(layer);
  // An inactive child is skipped together with everything below it.
  for (sky::Transform* c : obj->transform()->children())
    if (c->gameObject()->activeSelf()) SetLayerRecursively(c->gameObject());
}

}  // namespace skyvane
