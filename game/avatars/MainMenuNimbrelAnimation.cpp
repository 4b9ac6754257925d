/*
 * Answers the animation events of the main-menu avatar: PlayClip turns a name into one of four
 * sounds, and StartGameplay picks the next step by the selected game mode.
 */
#include "game/avatars/MainMenuNimbrelAnimation.h"

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace skyvane {

void MainMenuNimbrelAnimation::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("startClip", startClip);
  v("listClip", listClip);
  v("punchClip", punchClip);
  v("crossClip", crossClip);
  v("_source", _source);
  v("RoomSelectionPanel", RoomSelectionPanel);
}

void MainMenuNimbrelAnimation::PlayClip(const std::string& type) {
  if (!GamePreferences::IsMusicOn()) return;
  // Stays null for an unknown name. The test below also covers a known name whose clip was not
  // set, so either case is silent.
  const std::shared_ptr<sky::AudioClip>* clip = nullptr;
  if (type == "startClip") clip = &startClip;
  else if (type == "listClip") clip = &listClip;
  else if (type == "punchClip") clip = &punchClip;
  else if (type == "crossClip") clip = &crossClip;
  sky::AudioSource* source = _source.Get();
  if (!clip || !*clip || !source) return;
  source->PlayOneShot(*clip);
}

// A mode other than these two does nothing, and a race without a room panel stays in the menu.
void MainMenuNimbrelAnimation::StartGameplay() {
  GameController* hub = GameController::Instance();
  if (hub->selectedGameMode == GameModes::Multiplayer) {
    if (sky::GameObject* browser = RoomSelectionPanel.Get()) browser->SetActive(true);
  } else if (hub->selectedGameMode == GameModes::Endless) {
    sky::SceneManager::LoadScene(kGameplayScene);
  }
}

}  // namespace skyvane
