/*
 * Reacts to what enters the door's trigger volume. The first Player collider changes the music,
 * runs OpenDoor and switches off the projectile blocker, after which hasPassed stops later entries
 * from repeating this. OpenDoor also schedules the door's removal, so opening it always starts its
 * countdown too.
 */
#include "game/track/Door.h"

#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "game/player/PlayerMovement.h"
#include "game/track/PatchHolder.h"
#include "platform/physics/Collider.h"
#include "platform/tween/TweenAnimation.h"

namespace skyvane {

namespace {
constexpr const char* kPlayerTag = "Player";
constexpr const char* kObstaclesTag = "Obstacles";
}  // namespace

void Door::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("Doors", Doors);
  v("bulletStopCollider", bulletStopCollider);
  v("hasPassed", hasPassed);
  v("_patchHolder", _patchHolder);
}

void Door::OnTriggerEnter(sky::Collider* other) {
  if (!sky::IsAlive(other)) return;
  sky::GameObject* visitor = other->gameObject();
  // A player who returns after passing falls through to the tag test below, where nothing matches.
  if (visitor->CompareTag(kPlayerTag) && !hasPassed) {
    const GameController* hub = GameController::Current();
    SoundController* sound = hub ? hub->_soundController.Get() : nullptr;
    if (sound) sound->ChangeTrack();
    OpenDoor();
    if (sound) sound->PlayAudio(AudioType::doorOpenSFX);
    if (sky::Collider* stop = bulletStopCollider.Get()) stop->set_enabled(false);
    // Without a GameController the mode counts as endless, so the movement still hears of the
    // exit.
    const bool endless = !hub || hub->selectedGameMode == GameModes::Endless;
    if (endless) {
      if (PlayerMovement* movement = visitor->GetComponentInChildren<PlayerMovement>()) movement->OnEnvironmentExit();
    }
    hasPassed = true;
  } else if (visitor->CompareTag(kObstaclesTag)) {
    // Switched off, not destroyed, so the object can be used again.
    visitor->SetActive(false);
  }
}

void Door::OpenDoor() {
  // Gameplay scene at 0, the environment being left at 1: index 2 is the one being entered.
  if (sky::SceneManager::sceneCount() >= 3) sky::SceneManager::SetActiveScene(sky::SceneManager::GetSceneAt(2));
  for (const auto& leaf : Doors) {
    sky::GameObject* go = leaf.Get();
    if (!go) continue;
    // Walked in place rather than gathered into a list: opening a door allocates nothing.
    for (size_t i = 0; i < go->componentCount(); ++i)
      if (auto* animation = dynamic_cast<sky::TweenAnimation*>(go->componentAt(i)); animation && !animation->IsDestroyPending())
        animation->DOPlay();
  }
  const PatchHolder* holder = _patchHolder.Get();
  // The delay leaves time for the tweens just started: 4 s in the first environment, 7 s elsewhere
  // or when the holder is gone.
  sky::Destroy(gameObject(), holder && holder->isFirstEnvironment ? kFirstEnvironmentLifetime : kLifetime);
}

}  // namespace skyvane
