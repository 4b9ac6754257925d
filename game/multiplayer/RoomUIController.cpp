/*
 * Takes the player from connecting to the lobby and keeps one row for each listed room. OnEnable
 * registers for the network callbacks and either joins the lobby or connects; OnConnectedToMaster
 * then joins, and OnJoinedLobby offers the create button. Room list updates add, refresh or remove
 * rows, and OnDisable unregisters and destroys them. The flag inLobby_ keeps the \"no rooms\" note
 * from showing while the connection is still being made.
 */
#include "game/multiplayer/RoomUIController.h"

#include "game/identity/SSOHelper.h"
#include "game/multiplayer/RoomNames.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

namespace skyvane {

void RoomUIController::OnEnable() {
  sky::Realtime::AddCallbackTarget(this);
  if (sky::GameObject* c = connectingText.Get()) c->SetActive(true);
  if (sky::GameObject* b = createRoomButton.Get()) b->SetActive(false);
  inLobby_ = false;
  ShowNoRooms(false);
  // Enabling clears the message, so a caller with a reason to show must call ShowMessage after the
  // panel is active.
  ShowMessage("");
  sky::Realtime::SetNickName(PlayerName());
  // A connection kept from the race scene goes straight to the lobby.
  if (sky::Realtime::IsConnected() && !sky::Realtime::OfflineMode()) {
    if (!sky::Realtime::InLobby()) sky::Realtime::JoinLobby();
  } else {
    // Offline mode also comes here, since being connected in that mode does not count as reaching
    // the server.
    sky::Realtime::ConnectUsingSettings();
  }
}

void RoomUIController::Start() { _currRooms.clear(); }

void RoomUIController::OnDisable() {
  sky::Realtime::RemoveCallbackTarget(this);
  for (const sky::Ref<RoomListUI>& row : _currRooms) {
    if (RoomListUI* r = row.Get()) sky::Destroy(r->gameObject());
  }
  _currRooms.clear();
}

void RoomUIController::OnConnectedToMaster() { sky::Realtime::JoinLobby(); }

void RoomUIController::OnJoinedLobby() {
  if (sky::GameObject* b = createRoomButton.Get()) b->SetActive(true);
  if (sky::GameObject* c = connectingText.Get()) c->SetActive(false);
  inLobby_ = true;
  // Rows may already be there if a room list came before this callback, so the note depends on the
  // list.
  ShowNoRooms(_currRooms.empty());
}

void RoomUIController::ShowNoRooms(bool shown) {
  if (sky::GameObject* t = noRoomsText.Get()) t->SetActive(shown);
}

void RoomUIController::OnDisconnected(sky::DisconnectCause cause) {
  // A disconnect the client asked for, as ClosePressed does, is no failure and shows no message.
  if (cause == sky::DisconnectCause::DisconnectByClientLogic) return;
  if (sky::GameObject* c = connectingText.Get()) c->SetActive(false);
  inLobby_ = false;
  ShowNoRooms(false);
  ShowMessage(kCannotConnect);
}

// Rows are found by the text they display, so whatever SetData writes as the name must stay
// exactly the room's name.
RoomListUI* RoomUIController::FindRow(const std::string& name) {
  for (const sky::Ref<RoomListUI>& row : _currRooms) {
    if (RoomListUI* r = row.Get(); r && r->ShownName() == name) return r;
  }
  return nullptr;
}

void RoomUIController::RemoveRow(const std::string& name) {
  for (auto it = _currRooms.begin(); it != _currRooms.end(); ++it) {
    RoomListUI* r = it->Get();
    if (!r || r->ShownName() != name) continue;
    sky::Destroy(r->gameObject());
    _currRooms.erase(it);
    // Erasing invalidates the iterator, so the loop must end here.
    return;
  }
}

// The list is treated as changes, not as the full set: a room it does not mention keeps its row,
// and one goes only when flagged RemovedFromList.
void RoomUIController::OnRoomListUpdate(const std::vector<sky::RoomInfo>& roomList) {
  for (const sky::RoomInfo& room : roomList) {
    if (room.RemovedFromList) {
      RemoveRow(room.Name);
      continue;
    }
    if (RoomListUI* row = FindRow(room.Name)) {
      row->SetData(room);
      continue;
    }
    RoomListUI* original = roomRowTemplate.Get();
    // Without a template no row can be added, but the loop goes on so that later removals and
    // refreshes still apply.
    if (!original) continue;
    sky::GameObject* copy = sky::Instantiate(original->gameObject(), contentParent.Get());
    RoomListUI* row = copy ? copy->GetComponent<RoomListUI>() : nullptr;
    if (!row) continue;
    // Makes the row visible even when the template it was copied from is kept inactive.
    row->gameObject()->SetActive(true);
    row->SetData(room);
    _currRooms.push_back(sky::Ref<RoomListUI>(row));
  }
  if (inLobby_) ShowNoRooms(_currRooms.empty());
}

void RoomUIController::ClosePressed() {
  if (sky::GameObject* b = createRoomButton.Get()) b->SetActive(false);
  sky::Realtime::Disconnect();
}

void RoomUIController::SwitchScene() {
  if (!currRoom) currRoom = CurrentRoom::Shared();
  // Clears a room left by an earlier JoinRoom, so the race scene does not take it for the player's
  // choice now.
  if (currRoom) currRoom->roomInfo.reset();
  sky::SceneManager::LoadScene(RoomListUI::kRaceScene);
}

void RoomUIController::ShowMessage(const std::string& message) {
  if (sky::Text* t = messageText.Get()) {
    t->set_text(message);
    // An empty message hides the text object, which is how OnEnable clears an old one.
    t->gameObject()->SetActive(!message.empty());
  }
}

void RoomUIController::Fields(sky::FieldVisitor& v) {
  v("roomRowTemplate", roomRowTemplate);
  v("contentParent", contentParent);
  v("createRoomButton", createRoomButton);
  v("connectingText", connectingText);
  v("messageText", messageText);
  v("noRoomsText", noRoomsText);
  v("currRoom", currRoom);
}

}  // namespace skyvane
