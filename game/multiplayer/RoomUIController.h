// The room browser panel of the main menu: connects to the room service when opened, joins the lobby, keeps
// one row per listed room (matched by the name a row shows), and offers to create a room once the lobby is
// joined. Closing the panel disconnects; opening it again connects again and rebuilds the list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/multiplayer/CurrentRoom.h"
#include "game/multiplayer/RoomListUI.h"
#include "platform/core/Core.h"
#include "platform/realtime/Realtime.h"

namespace sky {
class Text;
}

namespace skyvane {

class RoomUIController : public sky::Behaviour, public sky::RealtimeCallbacks {
 public:
  static constexpr const char* kCannotConnect = "Cannot reach the race server. Close and try again.";

  sky::Ref<RoomListUI> roomRowTemplate;
  sky::Ref<sky::Transform> contentParent;
  sky::Ref<sky::GameObject> createRoomButton;
  sky::Ref<sky::GameObject> connectingText;
  // A line for what went wrong (the server unreachable, or why the race scene sent the player back).
  sky::Ref<sky::Text> messageText;
  // Said in the list's place while the lobby lists no room, so an empty list does not read as still loading.
  sky::Ref<sky::GameObject> noRoomsText;
  std::shared_ptr<CurrentRoom> currRoom;
  std::vector<sky::Ref<RoomListUI>> _currRooms;

  void ClosePressed();
  void SwitchScene();
  void ShowMessage(const std::string& message);

  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnRoomListUpdate(const std::vector<sky::RoomInfo>& roomList) override;
  void OnDisconnected(sky::DisconnectCause cause) override;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  RoomListUI* FindRow(const std::string& name);
  void RemoveRow(const std::string& name);
  void ShowNoRooms(bool shown);

  bool inLobby_ = false;
};

}  // namespace skyvane
