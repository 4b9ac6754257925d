// What the realtime service tells its users: room descriptors from the lobby, players of a room, the options
// a room is created with, why a connection ended, and the callbacks a component registers for. Every
// callback runs on the main thread, from the client's once-a-frame pump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/realtime/RpcValue.h"

namespace sky {

// The service's room descriptor, as the lobby lists it.
struct RoomInfo {
  std::string Id;
  std::string Name;
  int32_t PlayerCount = 0;
  int32_t MaxPlayers = 0;
  // Set on the descriptor of a room that has left the list (closed or hidden).
  bool RemovedFromList = false;
};

struct Player {
  int32_t ActorNumber = 0;
  std::string NickName;
  bool IsLocal = false;
  // Connection lost; the seat is held while the player may come back.
  bool IsInactive = false;
};

struct RoomOptions {
  int32_t MaxPlayers = 2;
  bool IsVisible = true;
  // Seconds an empty room stays open. The room service closes a room as soon as it is empty, so only 0 is
  // honoured; anything else is logged.
  int32_t EmptyRoomTtl = 0;
};

enum class DisconnectCause : int32_t {
  None = 0,
  // Disconnect() was called.
  DisconnectByClientLogic,
  // Nothing answered at the server's address.
  ServerUnreachable,
  // The server ended the connection: shut down, or the room was gone.
  DisconnectByServer,
  // The server removed this client (refused messages, flooding).
  Kicked,
  // The connection broke and could not be restored within the reconnection window.
  ConnectionLost,
};

const char* DisconnectCauseText(DisconnectCause cause);

// Codes reported with a failed create or join; matchmaking errors from the server keep the server's code.
namespace RoomError {
inline constexpr int32_t kServerUnreachable = 1;
inline constexpr int32_t kNotConnected = 2;
inline constexpr int32_t kBadAnswer = 3;
inline constexpr int32_t kJoinFailed = 4;
}  // namespace RoomError

// Override what you need. Register with Realtime::AddCallbackTarget when enabled, remove when disabled.
class RealtimeCallbacks {
 public:
  virtual ~RealtimeCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause cause) {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& roomList) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int32_t returnCode, const std::string& message) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int32_t returnCode, const std::string& message) {}
  virtual void OnJoinRandomFailed(int32_t returnCode, const std::string& message) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const Player& newPlayer) {}
  virtual void OnPlayerLeftRoom(const Player& otherPlayer) {}
  virtual void OnMasterClientSwitched(const Player& newMasterClient) {}
  virtual void OnRoomPropertiesUpdate(const RoomProperties& propertiesThatChanged) {}
  // The other player's connection broke; its seat is held while it may come back.
  virtual void OnPlayerConnectionLost(const Player& otherPlayer) {}
  virtual void OnPlayerReconnected(const Player& otherPlayer) {}
  // This client's own connection broke mid-room and is being restored, then was restored.
  virtual void OnReconnecting() {}
  virtual void OnReconnected() {}
};

}  // namespace sky
