#include "game/frontend/UIButtonClickSound.h"

#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "platform/ui/Button.h"

namespace skyvane {

void UIButtonClickSound::Awake() {
  if (auto* button = GetComponent<sky::Button>()) button->onClick.AddListener(this, &UIButtonClickSound::PlayClick);
}

void UIButtonClickSound::PlayClick() {
  // The controller is looked up at each click: buttons of the first scene wake before the hub has made it.
  GameController* gc = GameController::Current();
  SoundController* sound = gc ? gc->_soundController.Get() : nullptr;
  if (sound) sound->PlayAudio(AudioType::clickSFX);
}

}  // namespace skyvane
