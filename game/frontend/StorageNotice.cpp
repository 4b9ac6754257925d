/*
 * Decides on waking whether the notice stays up, and hides it when the store keeps its values or
 * the notice was already shown.
 */
#include "game/frontend/StorageNotice.h"

#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

void StorageNotice::Awake() {
  // Asked when the menu is made, after the loading screen has opened the store.
  if (shownThisRun || sky::PlayerPrefs::KeepsValues()) {
    gameObject()->SetActive(false);
    return;
  }
  // The flag is static, so it outlives this object: a menu made later in the same run finds it
  // true and hides its own notice.
  shownThisRun = true;
  sky::Log::Warning("Told the player that this run's progress will not be saved");
}

void StorageNotice::Start() {
  if (sky::Button* button = dismissButton.Get()) button->onClick.AddListener(this, &StorageNotice::Dismiss);
}

void StorageNotice::Dismiss() {
  GameController* hub = GameController::Current();
  // Without a sound controller the click is skipped and the notice still closes.
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
  gameObject()->SetActive(false);
}

}  // namespace skyvane
