#include "game/frontend/MainMenuUIController.h"

#include "game/avatars/NFTSelectionUIController.h"
#include "game/backend/APIController.h"
#include "game/backend/ApplicationFocusTracker.h"
#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

namespace {
SoundController* Sound() {
  GameController* hub = GameController::Current();
  return hub ? hub->_soundController.Get() : nullptr;
}
}  // namespace

void MainMenuUIController::Awake() {
  if (!Instance) Instance = this;
}

void MainMenuUIController::Start() {
  // A run left from its pause menu may have held the clock.
  sky::Time::set_timeScale(1.0f);
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::menuBg);
  if (sky::Button* exit = exitButton.Get()) exit->onClick.AddListener(this, &MainMenuUIController::SaveGameLogInfo02);
}

void MainMenuUIController::SaveGameLogInfo02() {
  if (ApplicationFocusTracker* tracker = ApplicationFocusTracker::Instance()) {
    tracker->LogTime();
    return;
  }
  // Without the tracker there is no time to report; the button still leaves the game.
  sky::Log::Warning("No play-time tracker: quitting without the play-time event");
  sky::Engine::Current().Quit();
}

void MainMenuUIController::PlayClickSFX() {
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::clickSFX);
}

void MainMenuUIController::UpdateCoins() {
  GameController* hub = GameController::Current();
  APIController* api = hub ? hub->_ApiController.Get() : nullptr;
  if (sky::Text* text = coins.Get(); text && api) text->set_text(std::to_string(api->PlayerServerModel.coins));
}

void MainMenuUIController::OnClick(const std::string& buttonType) {
  PlayClickSFX();
  if (buttonType == kPlaySinglePlayer) {
    GameController::Instance()->selectedGameMode = GameModes::Endless;
    sky::SceneManager::LoadScene(kGameplayScene);
  } else if (buttonType == kMultiplayer) {
    // The race starts from the menu avatar's start animation, which opens the room browser.
    GameController::Instance()->selectedGameMode = GameModes::Multiplayer;
  } else if (buttonType == kModeSelection) {
    if (sky::GameObject* panel = ModePanel.Get()) panel->SetActive(true);
  } else if (buttonType == kCharacterSelection) {
    // The selection panel outlives the menu (the loading screen waits for its downloads), so it is found
    // rather than referenced from the menu's scene.
    if (NFTSelectionUIController* selection = NFTSelectionUIController::Instance()) selection->Open();
    else sky::Log::Warning("MainMenuUIController: there is no avatar selection panel to open");
  }
}

}  // namespace skyvane
