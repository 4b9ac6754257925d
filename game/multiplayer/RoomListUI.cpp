/*
 * Shows one room in a row and, on a click, leaves that room in the shared CurrentRoom before
 * loading the race scene. SetData can be called again on the same row whenever the room changes.
 */
#include "game/multiplayer/RoomListUI.h"

#include <fmt/format.h>

#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace skyvane {

void RoomListUI::SetData(const sky::RoomInfo& model) {
  if (sky::Text* t = roomName.Get()) t->set_text(model.Name);
  if (sky::Text* t = roomPlayers.Get()) t->set_text(fmt::format("{}/{}", model.PlayerCount, model.MaxPlayers));
  sky::Button* button = joinButton.Get();
  if (!button) return;
  // The click action is replaced each time, so one click joins once.
  button->onClick.RemoveAllListeners();
  // A full room, such as 2/2, hides the button and has already lost its click action; a later 1/2
  // brings both back.
  if (model.PlayerCount >= model.MaxPlayers) {
    button->gameObject()->SetActive(false);
    return;
  }
  button->gameObject()->SetActive(true);
  // The room is captured by value, because the reference passed in need not last until the click.
  button->onClick.AddListener([this, model] { JoinRoom(model); });
}

void RoomListUI::JoinRoom(const sky::RoomInfo& room) {
  if (!currRoom) currRoom = CurrentRoom::Shared();
  // Stored before the scene load is requested, so the choice is in place when the race scene
  // starts.
  if (currRoom) currRoom->roomInfo = room;
  sky::SceneManager::LoadScene(kRaceScene);
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
}

std::string RoomListUI::ShownName() const {
  const sky::Text* t = roomName.Get();
  return t ? t->text() : std::string();
}

void RoomListUI::Fields(sky::FieldVisitor& v) {
  v("roomName", roomName);
  v("roomPlayers", roomPlayers);
  v("joinButton", joinButton);
  v("currRoom", currRoom);
}

}  // namespace skyvane
