// The realtime service as game code reaches it: connection and lobby, the current room with its players and
// properties, the master-client flag, networked objects and the shared network clock. Online, the engine's
// realtime client talks to the room server; with no connection the offline mode stands in: "connecting"
// makes a local room of one player who is the master client, calls for this client are delivered at once,
// and the network clock is the engine's real-time clock. State lives with the engine, as it would with a new
// run of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/RpcValue.h"

namespace sky {

class GameObject;
class RealtimeClient;

struct BufferedRpc {
  int32_t viewId = 0;
  std::string method;
  RpcArgs args;
};

class RealtimeRoom {
 public:
  std::string Name;
  int32_t MaxPlayers = 2;
  int32_t PlayerCount = 1;
  // The room's properties as this client last heard of them.
  RoomProperties CustomProperties;
  // Whether the room is on the room server (false: the offline room).
  bool IsOnline = false;

  // Offline the properties merge at once. Online the change goes to the server, and the table here changes
  // when the server tells every client of it, in the order it applied the changes.
  void SetCustomProperties(const RoomProperties& properties);
  // The change lands only while the room's properties hold `expectedProperties` (the server checks, in the
  // order it applies changes), so of two clients racing to change a value only the first succeeds.
  void SetCustomProperties(const RoomProperties& properties, const RoomProperties& expectedProperties);
  // Counts this client once under `name`; the property reads as the count ("1", "2", ...). Online the server
  // keeps the count, so two clients counting at the same moment both land.
  void CountPlayerProperty(const std::string& name);
  // The property's value, or nullptr when the room has none of that name.
  const RpcValue* GetProperty(const std::string& name) const;

  // Offline: buffered calls kept for views that come later.
  std::vector<BufferedRpc> buffered;
};

class Realtime {
 public:
  // True while no room-server connection is up: calls and rooms are this device's own.
  static bool OfflineMode();
  static bool IsConnected();
  static bool InLobby();
  static bool InRoom() { return CurrentRoom() != nullptr; }
  static bool IsMasterClient();
  static RealtimeRoom* CurrentRoom();
  // This client's player in the online room; nullptr offline.
  static const Player* LocalPlayer();
  static std::vector<Player> PlayerList();

  // ---- offline ----
  // Opens the offline room (replacing any current one).
  static RealtimeRoom& CreateOfflineRoom(std::string name);

  // ---- online ----
  // Connects with the app's service settings: the "Realtime Settings" asset's ServerUrl, overridden by the
  // SKYVANE_ROOM_SERVER_URL environment variable.
  static bool ConnectUsingSettings();
  static bool Connect(const std::string& serverUrl);
  static void Disconnect();
  static bool JoinLobby();
  static bool CreateRoom(const std::string& roomName, const RoomOptions& options);
  static bool JoinRoom(const RoomInfo& room);
  // Leaves the online room, or closes the offline one.
  static void LeaveRoom();
  static void SetNickName(const std::string& nick);
  static void AddCallbackTarget(RealtimeCallbacks* target);
  static void RemoveCallbackTarget(RealtimeCallbacks* target);

  // Creates the prefab named `prefabName` on every client of the room, owned by this one (offline: here).
  // Its network views get fresh ids, the same on every client. nullptr (logged) when there is no such prefab.
  static GameObject* Instantiate(const std::string& prefabName, Vector3 position, Quaternion rotation,
                                 int32_t group = 0, const RpcArgs& data = {});
  // Removes a networked object this client owns, on every client.
  static void Destroy(GameObject* networkedObject);

  // Seconds on the shared network clock.
  static double Time();

  // The engine's client (created on first use); nullptr without an engine.
  static RealtimeClient* Client();
};

}  // namespace sky
