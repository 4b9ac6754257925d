#include "game/avatars/DLCFetcher.h"

#include <fmt/format.h>

#include "game/core/GameController.h"
#include "game/player/PlayerMovement.h"
#include "platform/anim/Animator.h"

namespace skyvane {

namespace {
sky::GameObject* FindDescendant(sky::Transform* t, std::string_view name) {
  for (sky::Transform* c : t->children()) {
    if (c->gameObject()->name() == name) return c->gameObject();
    if (sky::GameObject* found = FindDescendant(c, name)) return found;
  }
  return nullptr;
}
}  // namespace

void DLCFetcher::Start() {
  currentCharacter_ = Character{};
  FetchDlc();
}

void DLCFetcher::FetchDlc() {
  // The selected avatar's bundle would be requested here; with no avatar records in this build the built-in rig
  // is what the player wears.
  sky::Log::Info("Avatar downloads are not part of this build: the avatar wears its built-in rig");
  DressBuiltInRig();
}

void DLCFetcher::DressBuiltInRig() {
  sky::GameObject* rig = LocalCharacter.Get();
  auto* movement = gameObject()->GetComponent<PlayerMovement>();
  if (movement) movement->set_enabled(true);
  if (!isMultiplayer)
    if (GameController* gc = GameController::Current()) gc->isGameStarted = true;
  if (rig) {
    currentCharacter_.MainCharacter = rig;
    currentCharacter_.Pelvis = FindDescendant(rig->transform(), kPelvisName);
    if (!currentCharacter_.Pelvis)
      sky::Log::Warning(fmt::format("The avatar rig '{}' has no '{}'; effects attach to the rig", rig->name(),
                                    kPelvisName));
  } else {
    sky::Log::Warning("DLCFetcher: no LocalCharacter set; the avatar has no rig to dress");
  }
  if (movement) {
    if (rig)
      if (auto* animator = rig->GetComponentInChildren<sky::Animator>()) movement->m_Anim = animator;
    if (rig) SetLayerRecursively(rig);
  }
}

void DLCFetcher::SetLayerRecursively(sky::GameObject* obj) {
  if (!obj) return;
  int layer = sky::LayerMask::NameToLayer(kPlayerLayer);
  if (layer < 0) return;
  obj->set_layer(layer);
  for (sky::Transform* c : obj->transform()->children())
    if (c->gameObject()->activeSelf()) SetLayerRecursively(c->gameObject());
}

}  // namespace skyvane
