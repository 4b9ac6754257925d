// The realtime service as game code reaches it: connection state, the current room with its properties, the
// master-client flag and the shared network clock. This is the offline client: "connecting" makes a local
// room of one player who is the master client, and the network clock is the engine's real-time clock.
// State resets with each engine, as it would with a new run of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/realtime/RpcValue.h"

namespace sky {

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
  RoomProperties CustomProperties;

  // Merges `properties` into the room's table (a key set again replaces its value).
  void SetCustomProperties(const RoomProperties& properties);
  // The property's value, or nullptr when the room has none of that name.
  const RpcValue* GetProperty(const std::string& name) const;

  std::vector<BufferedRpc> buffered;
};

class Realtime {
 public:
  static bool OfflineMode() { return true; }
  static bool IsConnected();
  static bool InRoom() { return CurrentRoom() != nullptr; }
  static bool IsMasterClient();
  // Opens the offline room (replacing any current one).
  static RealtimeRoom& CreateOfflineRoom(std::string name);
  static void LeaveRoom();
  static RealtimeRoom* CurrentRoom();
  // Seconds on the shared network clock.
  static double Time();
};

}  // namespace sky
