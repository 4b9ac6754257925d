// The client of the room server: connection, lobby, rooms with their players and properties, remote calls,
// networked objects, transform batches, the shared network clock and the reconnection of a dropped room
// connection. It knows nothing of the engine: Pump() runs it from the main thread (the engine's realtime
// system does so once a frame; tests and benchmarks call it themselves), and every callback runs from Pump.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/realtime/NetworkClock.h"
#include "platform/realtime/RealtimeTypes.h"
#include "platform/realtime/RoomMessages.h"

namespace sky {

class HttpClient;
class Matchmaker;
class NetworkThread;
class WebSocketLink;
struct LinkEvent;
struct LinkTraffic;
struct SeatReservation;

// Networked-object traffic, for the one component that turns it into objects (the engine's realtime
// system; tests use their own).
class RealtimeObjectSink {
 public:
  virtual ~RealtimeObjectSink() = default;
  virtual void OnRemoteCall(const roommsg::Rpc& call) = 0;
  virtual void OnRemoteInstantiate(const roommsg::Instantiate& message) = 0;
  virtual void OnRemoteDestroy(int32_t viewId, int32_t sender) = 0;
  virtual void OnRemoteTransforms(int32_t sender, double sendTime,
                                  const std::vector<roommsg::TransformRecord>& records) = 0;
};

enum class ClientState : int32_t {
  Disconnected,
  Connecting,
  ConnectedToMaster,
  JoiningLobby,
  InLobby,
  JoiningRoom,
  InRoom,
  Reconnecting,
  LeavingRoom,
};

const char* ClientStateName(ClientState state);

struct RealtimeClientOptions {
  std::string serverUrl = "http://127.0.0.1:2567";
  std::string nickName;
  // Shared with other clients when given (benchmarks); a client makes its own otherwise.
  std::shared_ptr<NetworkThread> thread;
  double reconnectWindowSeconds = 15;
  double reconnectRetrySeconds = 1;
  // Clock samples taken on joining a room, and the pause between them; one more every `clockResyncSeconds`.
  int clockSamples = 8;
  double clockSampleSpacingSeconds = 0.03;
  double clockResyncSeconds = 2;
};

// The room this client is in, as the server last described it.
struct JoinedRoom {
  std::string Id;
  std::string Name;
  int32_t MaxPlayers = 0;
  int32_t MasterActor = 0;
  int32_t LocalActor = 0;
  std::map<int32_t, Player> Players;
  RoomProperties Properties;

  int32_t PlayerCount() const { return static_cast<int32_t>(Players.size()); }
  const Player* Find(int32_t actor) const;
};

class RealtimeClient {
 public:
  explicit RealtimeClient(RealtimeClientOptions options = {});
  ~RealtimeClient();
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;

  // ---- settings (take effect on the next Connect) ----
  void SetServerUrl(std::string url) { options_.serverUrl = std::move(url); }
  const std::string& serverUrl() const { return options_.serverUrl; }
  void SetNickName(std::string nick) { options_.nickName = std::move(nick); }
  const std::string& nickName() const { return options_.nickName; }

  // ---- callbacks ----
  void AddCallbackTarget(RealtimeCallbacks* target);
  void RemoveCallbackTarget(RealtimeCallbacks* target);
  void ClearCallbackTargets();
  void SetObjectSink(RealtimeObjectSink* sink) { sink_ = sink; }

  // ---- connection, lobby and rooms; each returns false (logged) when it cannot start from this state ----
  bool Connect();
  void Disconnect();
  bool JoinLobby();
  bool LeaveLobby();
  bool CreateRoom(const std::string& roomName, const RoomOptions& options);
  bool JoinRoom(const RoomInfo& room);
  bool LeaveRoom();

  // Runs the client: HTTP answers, socket frames, timers, callbacks.
  void Pump();

  ClientState state() const { return state_; }
  bool IsConnected() const;
  bool InLobby() const { return state_ == ClientState::InLobby; }
  bool InRoom() const { return state_ == ClientState::InRoom || state_ == ClientState::Reconnecting; }
  const JoinedRoom* Room() const { return InRoom() ? &room_ : nullptr; }
  JoinedRoom* Room() { return InRoom() ? &room_ : nullptr; }
  bool IsMasterClient() const { return InRoom() && room_.MasterActor == room_.LocalActor; }
  int32_t LocalActor() const { return InRoom() ? room_.LocalActor : 0; }
  const std::vector<RoomInfo>& LobbyRooms() const { return lobbyRooms_; }
  DisconnectCause lastCause() const { return lastCause_; }

  // ---- the network clock ----
  // Seconds on the server's clock; falls back to this machine's steady clock while nothing is known.
  double Time() const;
  const NetworkClock& clock() const { return clock_; }
  // When the room frame being handled reached this machine (steady clock, taken on the network thread), for
  // callbacks and sinks that time what they hear.
  double frameArrival() const { return frameArrival_; }
  // Bytes of room frames this client has written and read since it was made (application bytes, without the
  // WebSocket and TCP headers).
  uint64_t roomBytesSent() const;
  uint64_t roomBytesReceived() const;

  // ---- room traffic (ignored, logged once, outside a room) ----
  // `remove` names properties to delete. With `expected`, the server applies the change only while those
  // properties hold those values.
  void SetRoomProperties(const RoomProperties& set, const std::vector<std::string>& remove = {},
                         const RoomProperties* expected = nullptr);
  // Counts this client once under a property the server keeps (the count reads back as decimal text).
  void CountRoomProperty(const std::string& key);
  void SendRpc(int32_t viewId, const std::string& method, const RpcArgs& args, int32_t target);
  // Reserves `count` consecutive view ids in this client's block; 0 when the block is used up or not in a room.
  int32_t AllocateViewIds(int32_t count);
  void SendInstantiate(const roommsg::Instantiate& message);
  void SendDestroy(int32_t viewId);
  // Queued, and sent as one batch by FlushTransforms (or the next Pump).
  void QueueTransform(const roommsg::TransformRecord& record);
  void FlushTransforms();

  // ---- for tests and tools ----
  // Loses the room connection as a network failure would.
  void DropRoomConnection();
  // Sends one frame on the room connection as it stands.
  void SendRawFrame(std::string_view frame);

 private:
  enum class Pending { None, Create, Join };

  void SetState(ClientState state) { state_ = state; }
  void PumpLobby();
  void PumpRoom();
  void PumpTimers();
  void HandleRoomFrame(const LinkEvent& event);
  void HandleLobbyFrame(const LinkEvent& event);
  void HandleRoomMessage(roommsg::Message& message, double arrival);
  void HandleRoomClosed(const LinkEvent& event);
  void HandleWelcome(roommsg::Welcome& welcome, double arrival);
  void OpenRoomLink(const SeatReservation& seat, bool reconnect);
  void FailPendingJoin(int32_t code, const std::string& message);
  void EndRoom(bool notifyLeft);
  void StartReconnect();
  void GiveUpReconnect(DisconnectCause cause, const std::string& why);
  void CloseLobbyLink(bool notify);
  void FinishDisconnect(DisconnectCause cause);
  void SendRoomFrame(const std::string& frame, bool stampTime = false);
  bool RequireRoom(const char* what);
  void LogBadFrame(const char* from, const std::string& problem);

  template <class F>
  void Notify(F&& call);

  RealtimeClientOptions options_;
  std::shared_ptr<NetworkThread> thread_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<Matchmaker> matchmaker_;
  std::unique_ptr<WebSocketLink> lobbyLink_;
  std::unique_ptr<WebSocketLink> roomLink_;
  std::vector<LinkEvent> events_;

  ClientState state_ = ClientState::Disconnected;
  DisconnectCause lastCause_ = DisconnectCause::None;
  Pending pending_ = Pending::None;
  bool lobbyJoined_ = false;
  std::vector<RoomInfo> lobbyRooms_;
  std::vector<RoomInfo> roomListUpdate_;

  JoinedRoom room_;
  std::string roomAddressHost_;
  std::string roomAddressPort_;
  std::string processId_;
  std::string sessionId_;
  std::string reconnectionToken_;
  bool roomAcked_ = false;
  bool connectFailed_ = false;
  bool serverErrorSeen_ = false;
  double reconnectStarted_ = 0;
  double nextReconnectAt_ = 0;
  int32_t nextViewNumber_ = 1;

  NetworkClock clock_;
  double frameArrival_ = 0;
  std::shared_ptr<LinkTraffic> roomTraffic_;
  int clockSamplesSent_ = 0;
  double nextClockSampleAt_ = 0;

  std::vector<roommsg::TransformRecord> outgoingTransforms_;
  std::vector<roommsg::TransformRecord> incomingTransforms_;
  std::string frame_;
  std::string numberText_;
  std::string problem_;

  std::vector<RealtimeCallbacks*> targets_;
  int notifying_ = 0;
  bool targetsHaveHoles_ = false;
  RealtimeObjectSink* sink_ = nullptr;
  int badFramesLogged_ = 0;
  bool outsideRoomLogged_ = false;
};

}  // namespace sky
