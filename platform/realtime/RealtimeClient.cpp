/*
 * Drives one client of a room server through a state machine: connect, optionally list rooms in a
 * lobby, reserve a seat over HTTP, then talk to the room over a WebSocket link. Public calls check
 * the state, start a request and return; Pump then takes in HTTP answers, lobby events, room
 * events, timers and queued transforms, in that order. A room is entered only when its welcome
 * message arrives, not when the socket opens. When a room link breaks unexpectedly, the seat,
 * address and token kept from the first join are used to rejoin within a time window. Outgoing
 * frames share one buffer, and both links share one event list, so the code expects a single
 * calling thread.
 */
#include "platform/realtime/RealtimeClient.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/realtime/ColyseusFrames.h"
#include "platform/realtime/Matchmaker.h"
#include "platform/realtime/WebSocketLink.h"

namespace sky {

namespace {
constexpr const char* kLobbyRoomType = "lobby";
constexpr const char* kRaceRoomType = "race";
// View ids are built as actor * 1000 + number, so numbers must stay within 1 to 999 or one actor's
// block would run into the next.
constexpr int32_t kViewsPerActor = 999;
// Counts lobby and room frames together, since both report through LogBadFrame.
constexpr int kBadFramesLogged = 3;

// Gives for example "/p1/r1?sessionId=s1". The query is already open, so OpenRoomLink can append
// its reconnect parameters with '&'.
std::string SeatTarget(const SeatReservation& seat) {
  return fmt::format("/{}/{}?sessionId={}", seat.processId, seat.roomId, seat.sessionId);
}

// Splits at the last colon, so "game:2567" gives "game" and "2567". If either half is missing,
// both come from the fallback; a host from one source is never paired with a port from the other.
void SplitAddress(const std::string& address, const ServerAddress& fallback, std::string& host, std::string& port) {
  const size_t colon = address.rfind(':');
  // A colon at position 0 means an empty host, and one at the end means an empty port.
  if (address.empty() || colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
    host = fallback.host;
    port = fallback.port;
    return;
  }
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
}
}  // namespace

const char* DisconnectCauseText(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "connected";
    case DisconnectCause::DisconnectByClientLogic: return "disconnected by this client";
    case DisconnectCause::ServerUnreachable: return "the room server cannot be reached";
    case DisconnectCause::DisconnectByServer: return "the room server closed the connection";
    case DisconnectCause::Kicked: return "the room server removed this client";
    case DisconnectCause::ConnectionLost: return "the connection to the room server was lost";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. Leaving out a default
  // case lets the compiler warn when a new enumerator has no text.
  return "unknown";
}

const char* ClientStateName(ClientState state) {
  switch (state) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::JoiningLobby: return "JoiningLobby";
    case ClientState::InLobby: return "InLobby";
    case ClientState::JoiningRoom: return "JoiningRoom";
    case ClientState::InRoom: return "InRoom";
    case ClientState::Reconnecting: return "Reconnecting";
    case ClientState::LeavingRoom: return "LeavingRoom";
  }
  return "?";
}

// The pointer leads into the map and dies when that player is erased or the map is replaced. Code
// that notifies listeners therefore copies the player first.
const Player* JoinedRoom::Find(int32_t actor) const {
  auto it = Players.find(actor);
  return it == Players.end() ? nullptr : &it->second;
}

// Members are built in declaration order, so options_ is already filled when thread_ reads
// options_.thread. The traffic counters belong to the client rather than to a link, which lets the
// totals carry on across rooms and reconnections.
RealtimeClient::RealtimeClient(RealtimeClientOptions options)
    : options_(std::move(options)),
      thread_(options_.thread ? options_.thread : std::make_shared<NetworkThread>()),
      http_(std::make_unique<HttpClient>()),
      roomTraffic_(std::make_shared<LinkTraffic>()) {
  // Space is taken once here because these vectors are reused from pump to pump; they may still
  // grow beyond it.
  events_.reserve(64);
  outgoingTransforms_.reserve(roommsg::kMaxTransformsPerMessage);
  incomingTransforms_.reserve(roommsg::kMaxTransformsPerMessage);
}

// Says goodbye to a room that is still held, but tells no listener. The cancel matters because the
// matchmaker's completion handlers capture this object.
RealtimeClient::~RealtimeClient() {
  if (roomLink_ && InRoom()) {
    colyseus::WriteLeave(frame_);
    roomLink_->Send(frame_);
    roomLink_->Close(1000);
  }
  if (matchmaker_) matchmaker_->Cancel();
}

// Null and repeated targets are ignored, so a listener hears an event once however often it is
// added. One added from inside a callback joins the end of the list and also hears the event in
// progress.
void RealtimeClient::AddCallbackTarget(RealtimeCallbacks* target) {
  if (!target || std::find(targets_.begin(), targets_.end(), target) != targets_.end()) return;
  targets_.push_back(target);
}

// During a notification the slots are emptied instead of removed, so the loop in Notify keeps
// valid indices and simply finds nobody left to call.
void RealtimeClient::ClearCallbackTargets() {
  if (notifying_ > 0) {
    std::fill(targets_.begin(), targets_.end(), nullptr);
    targetsHaveHoles_ = true;
  } else {
    targets_.clear();
  }
}

void RealtimeClient::RemoveCallbackTarget(RealtimeCallbacks* target) {
  auto it = std::find(targets_.begin(), targets_.end(), target);
  if (it == targets_.end()) return;
  // Erasing in the middle of a notification would shift later targets down. With A, B, C, if A
  // removed itself at index 0, B would move to 0 and the loop would go on to index 1, skipping B.
  if (notifying_ > 0) {
    *it = nullptr;
    targetsHaveHoles_ = true;
  } else {
    targets_.erase(it);
  }
}

// Calls the targets in the order they were added. Callbacks may add or remove targets and may
// cause further notifications, so notifying_ is a depth and not a flag.
template <class F>
void RealtimeClient::Notify(F&& call) {
  ++notifying_;
  // Indexing with a fresh size check survives a push_back that reallocates the vector; iterators
  // would not.
  for (size_t i = 0; i < targets_.size(); ++i) {
    RealtimeCallbacks* target = targets_[i];
    if (!target) continue;
    // One failing listener must not keep the others from hearing of the change.
    try {
      call(*target);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("A realtime callback failed: {}", e.what()));
    } catch (...) {
      Log::Error("A realtime callback failed");
    }
  }
  // Only the outermost notification closes the holes, because an outer loop may still be standing
  // on an index in the same vector.
  if (--notifying_ == 0 && targetsHaveHoles_) {
    targets_.erase(std::remove(targets_.begin(), targets_.end(), nullptr), targets_.end());
    targetsHaveHoles_ = false;
  }
}

// Stays true while Reconnecting, although the room socket is down then.
bool RealtimeClient::IsConnected() const {
  return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
}

uint64_t RealtimeClient::roomBytesSent() const { return roomTraffic_->sent.load(); }
uint64_t RealtimeClient::roomBytesReceived() const { return roomTraffic_->received.load(); }

// The result can jump when the first offset is set, as the two clocks have unrelated zero points.
// Do not subtract a value taken before joining a room from one taken after.
double RealtimeClient::Time() const {
  const double now = SteadySeconds();
  return clock_.hasOffset() ? clock_.ServerTimeAt(now) : now;
}

// ---- connection and lobby ----

bool RealtimeClient::Connect() {
  // A true result means only that an attempt has begun. Its outcome comes later, through
  // OnConnectedToMaster or OnDisconnected.
  if (state_ != ClientState::Disconnected) {
    Log::Warning(fmt::format("Connect ignored: the realtime client is {}", ClientStateName(state_)));
    return false;
  }
  ServerAddress address;
  std::string problem;
  if (!ServerAddress::Parse(options_.serverUrl, address, problem)) {
    Log::Error(fmt::format("Cannot connect to the room server '{}': {}", options_.serverUrl, problem));
    SetState(ClientState::Connecting);
    // Heard from the next pump, as every other outcome is.
    matchmaker_.reset();
    // The first step of Pump turns this flag into OnDisconnected, so a caller sees a malformed URL
    // in the same way as a server that does not answer.
    connectFailed_ = true;
    return true;
  }
  // A new matchmaker for each attempt picks up a server URL changed since the last one. It is
  // given *http_, which is declared before it and so outlives it.
  matchmaker_ = std::make_unique<Matchmaker>(*http_, address);
  lastCause_ = DisconnectCause::None;
  SetState(ClientState::Connecting);
  matchmaker_->HealthCheck([this](bool ok, const std::string& why) {
    // Disconnect may have been called while the request was under way; a late answer must not
    // revive the client.
    if (state_ != ClientState::Connecting) return;
    if (!ok) {
      Log::Warning(fmt::format("The room server at {} does not answer: {}", options_.serverUrl, why));
      return FinishDisconnect(DisconnectCause::ServerUnreachable);
    }
    SetState(ClientState::ConnectedToMaster);
    Notify([](RealtimeCallbacks& c) { c.OnConnectedToMaster(); });
  });
  return true;
}

// Does nothing when already disconnected. Otherwise OnDisconnected runs inside this call, before
// it returns, and not in the next Pump.
void RealtimeClient::Disconnect() {
  if (state_ == ClientState::Disconnected) return;
  // In JoiningRoom a link exists only once the seat has been reserved; before that, the cancel in
  // FinishDisconnect is enough.
  if (roomLink_ && (InRoom() || state_ == ClientState::JoiningRoom)) {
    colyseus::WriteLeave(frame_);
    roomLink_->Send(frame_);
    roomLink_->Close(1000);
  }
  FinishDisconnect(DisconnectCause::DisconnectByClientLogic);
}

bool RealtimeClient::JoinLobby() {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning(fmt::format("JoinLobby ignored: the realtime client is {}", ClientStateName(state_)));
    return false;
  }
  SetState(ClientState::JoiningLobby);
  lobbyJoined_ = false;
  lobbyRooms_.clear();
  // This answer only opens the socket. The state becomes InLobby when the first full room list
  // arrives in HandleLobbyFrame.
  matchmaker_->Reserve("joinOrCreate", kLobbyRoomType, nlohmann::json::object(), [this](const MatchmakeResult& r) {
    // LeaveLobby does not cancel the request, so this check is what drops an answer that comes
    // after leaving.
    if (state_ != ClientState::JoiningLobby) return;
    if (!r.ok) {
      Log::Warning(fmt::format("Could not join the lobby: {} ({})", r.message, r.code));
      return FinishDisconnect(r.code == RoomError::kServerUnreachable ? DisconnectCause::ServerUnreachable
                                                                      : DisconnectCause::DisconnectByServer);
    }
    std::string host, port;
    // A seat without a usable public address is taken to be on the server that issued it.
    SplitAddress(r.seat.publicAddress, matchmaker_->address(), host, port);
    lobbyLink_ = std::make_unique<WebSocketLink>(thread_);
    lobbyLink_->Open(host, port, SeatTarget(r.seat));
  });
  return true;
}

bool RealtimeClient::LeaveLobby() {
  if (state_ != ClientState::InLobby && state_ != ClientState::JoiningLobby) return false;
  CloseLobbyLink(true);
  SetState(ClientState::ConnectedToMaster);
  return true;
}

// With notify false the lobby closes silently, which suits callers moving on to a room or to a
// full disconnect, where other callbacks report the result. OnLeftLobby also needs a completed
// join, so giving up while still JoiningLobby tells nobody.
void RealtimeClient::CloseLobbyLink(bool notify) {
  if (lobbyLink_) {
    colyseus::WriteLeave(frame_);
    lobbyLink_->Send(frame_);
    lobbyLink_->Close(1000);
    lobbyLink_.reset();
  }
  // The flag is saved because it must be cleared before listeners run.
  const bool wasIn = lobbyJoined_;
  lobbyJoined_ = false;
  lobbyRooms_.clear();
  if (notify && wasIn) Notify([](RealtimeCallbacks& c) { c.OnLeftLobby(); });
}

// ---- rooms ----

bool RealtimeClient::CreateRoom(const std::string& roomName, const RoomOptions& options) {
  // Both of these states have a matchmaker, which the reservation below depends on.
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) {
    Log::Warning(fmt::format("CreateRoom ignored: the realtime client is {}", ClientStateName(state_)));
    return false;
  }
  if (options.EmptyRoomTtl != 0) {
    Log::Warning("Rooms close as soon as they are empty; the empty-room time to live is not used");
  }
  // The lobby is given up before the outcome is known, so a failed creation leads back to
  // ConnectedToMaster and not to the lobby.
  CloseLobbyLink(false);
  SetState(ClientState::JoiningRoom);
  // Remembers which request is running; the welcome and the failure path are shared with JoinRoom
  // and use this to pick the callbacks.
  pending_ = Pending::Create;
  nlohmann::json body = {{"roomName", roomName},
                         {"maxPlayers", options.MaxPlayers},
                         {"visible", options.IsVisible},
                         {"nick", options_.nickName}};
  // After a successful reservation the join continues in OpenRoomLink, then in the room's JoinRoom
  // frame and its acknowledgement, and ends in HandleWelcome.
  matchmaker_->Reserve("create", kRaceRoomType, body, [this](const MatchmakeResult& r) {
    if (state_ != ClientState::JoiningRoom) return;
    if (!r.ok) return FailPendingJoin(r.code, r.message);
    OpenRoomLink(r.seat, false);
  });
  return true;
}

// Works like CreateRoom but reserves a seat by room.Id; the room's name plays no part.
bool RealtimeClient::JoinRoom(const RoomInfo& room) {
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::InLobby) {
    Log::Warning(fmt::format("JoinRoom ignored: the realtime client is {}", ClientStateName(state_)));
    return false;
  }
  CloseLobbyLink(false);
  SetState(ClientState::JoiningRoom);
  pending_ = Pending::Join;
  matchmaker_->Reserve("joinById", room.Id, {{"nick", options_.nickName}}, [this](const MatchmakeResult& r) {
    if (state_ != ClientState::JoiningRoom) return;
    if (!r.ok) return FailPendingJoin(r.code, r.message);
    OpenRoomLink(r.seat, false);
  });
  return true;
}

// Leaves in one of three ways: a join in progress is abandoned without a callback, a broken
// connection ends the room at once with OnLeftRoom, and a live one waits for the server to close.
bool RealtimeClient::LeaveRoom() {
  if (!InRoom() && state_ != ClientState::JoiningRoom) return false;
  if (state_ == ClientState::JoiningRoom) {
    matchmaker_->Cancel();
    if (roomLink_) roomLink_->Close(1000);
    roomLink_.reset();
    pending_ = Pending::None;
    SetState(ClientState::ConnectedToMaster);
    return true;
  }
  // With the connection already broken there is no close to wait for, so LeavingRoom would have
  // nothing to end it.
  if (state_ == ClientState::Reconnecting || !roomLink_) {
    roomLink_.reset();
    EndRoom(true);
    return true;
  }
  colyseus::WriteLeave(frame_);
  roomLink_->Send(frame_);
  // InRoom() turns false here, so Room() returns null at once, while OnLeftRoom waits until
  // HandleRoomClosed sees the link close.
  SetState(ClientState::LeavingRoom);
  return true;
}

// A first join records the seat's process, session and address and starts a blank room_. A
// reconnect leaves all of these alone, because they identify the held seat and the players to
// compare with afterwards.
void RealtimeClient::OpenRoomLink(const SeatReservation& seat, bool reconnect) {
  if (!reconnect) {
    processId_ = seat.processId;
    sessionId_ = seat.sessionId;
    room_ = JoinedRoom();
    room_.Id = seat.roomId;
    SplitAddress(seat.publicAddress, matchmaker_->address(), roomAddressHost_, roomAddressPort_);
  }
  std::string target = SeatTarget(seat);
  // The token is the one delivered by the latest JoinRoom frame.
  if (reconnect) target += fmt::format("&reconnectionToken={}&skipHandshake=1", reconnectionToken_);
  // Holds back clock requests until this new connection has had its own join acknowledged.
  roomAcked_ = false;
  LinkOptions linkOptions;
  linkOptions.traffic = roomTraffic_;
  roomLink_ = std::make_unique<WebSocketLink>(thread_, linkOptions);
  roomLink_->Open(roomAddressHost_, roomAddressPort_, target);
}

// Brings a failed creation or join back to ConnectedToMaster. State and room are reset before the
// callback, so a listener can start another attempt from inside it.
void RealtimeClient::FailPendingJoin(int32_t code, const std::string& message) {
  // Copied first, because the next line clears the value that selects the callback.
  const Pending what = pending_;
  pending_ = Pending::None;
  roomLink_.reset();
  room_ = JoinedRoom();
  SetState(ClientState::ConnectedToMaster);
  if (what == Pending::Create) {
    Log::Warning(fmt::format("Creating a room failed: {} ({})", message, code));
    Notify([&](RealtimeCallbacks& c) { c.OnCreateRoomFailed(code, message); });
  } else {
    Log::Warning(fmt::format("Joining a room failed: {} ({})", message, code));
    Notify([&](RealtimeCallbacks& c) { c.OnJoinRoomFailed(code, message); });
  }
}

// Returns to ConnectedToMaster with the matchmaker kept, so another room can be joined without a
// new Connect. Queued transforms are dropped so they cannot be sent into the next room.
void RealtimeClient::EndRoom(bool notifyLeft) {
  roomLink_.reset();
  room_ = JoinedRoom();
  pending_ = Pending::None;
  clock_.Reset();
  clockSamplesSent_ = 0;
  outgoingTransforms_.clear();
  SetState(ClientState::ConnectedToMaster);
  if (notifyLeft) Notify([](RealtimeCallbacks& c) { c.OnLeftRoom(); });
}

// The one place where the state becomes Disconnected. The cleanup, the cause and the state all
// come before OnDisconnected, so a listener may read lastCause() or call Connect at once.
void RealtimeClient::FinishDisconnect(DisconnectCause cause) {
  if (matchmaker_) matchmaker_->Cancel();
  CloseLobbyLink(false);
  // Disconnect has already sent a leave frame and closed the link by this point, so only the other
  // causes abort it.
  if (roomLink_ && cause != DisconnectCause::DisconnectByClientLogic) roomLink_->Abort();
  roomLink_.reset();
  room_ = JoinedRoom();
  pending_ = Pending::None;
  clock_.Reset();
  clockSamplesSent_ = 0;
  outgoingTransforms_.clear();
  lastCause_ = cause;
  SetState(ClientState::Disconnected);
  Log::Info(fmt::format("Realtime client disconnected: {}", DisconnectCauseText(cause)));
  Notify([cause](RealtimeCallbacks& c) { c.OnDisconnected(cause); });
}

// Keeps room_ as it was, since InRoom() stays true and HandleWelcome needs the old player list for
// its comparison.
void RealtimeClient::StartReconnect() {
  SetState(ClientState::Reconnecting);
  roomLink_.reset();
  reconnectStarted_ = SteadySeconds();
  // Due immediately: PumpTimers runs after PumpRoom, so the first attempt starts in the same Pump
  // that noticed the break.
  nextReconnectAt_ = reconnectStarted_;
  Log::Warning(fmt::format("The connection to room '{}' broke; trying to rejoin for {:.0f} s", room_.Name,
                           options_.reconnectWindowSeconds));
  Notify([](RealtimeCallbacks& c) { c.OnReconnecting(); });
}

void RealtimeClient::GiveUpReconnect(DisconnectCause cause, const std::string& why) {
  // Logged first, because FinishDisconnect clears the room and its name.
  Log::Warning(fmt::format("Could not rejoin room '{}': {}", room_.Name, why));
  FinishDisconnect(cause);
}

// roomLink_ is kept, so PumpRoom goes on polling it and a close it reports takes the normal path
// through HandleRoomClosed.
void RealtimeClient::DropRoomConnection() {
  if (roomLink_) roomLink_->Abort();
}

// Skips the RequireRoom check, so a frame can be sent in any state that has a room link.
void RealtimeClient::SendRawFrame(std::string_view frame) {
  if (roomLink_) roomLink_->Send(frame);
}

// ---- the pump ----

void RealtimeClient::Pump() {
  if (connectFailed_) {
    connectFailed_ = false;
    FinishDisconnect(DisconnectCause::ServerUnreachable);
  }
  // The order lets each step use the one before: HTTP answers may open links, link events may
  // change the state, the timers act on that state, and transforms queued by callbacks during this
  // pump still go out in it.
  http_->Pump();
  PumpLobby();
  PumpRoom();
  PumpTimers();
  FlushTransforms();
}

void RealtimeClient::PumpLobby() {
  if (!lobbyLink_) return;
  lobbyLink_->Poll(events_);
  for (const LinkEvent& e : events_) {
    // A handler or listener may have dropped the link; the remaining events belong to a connection
    // that is gone.
    if (!lobbyLink_) break;
    if (e.kind == LinkEvent::Kind::Message) {
      HandleLobbyFrame(e);
    } else if (e.kind == LinkEvent::Kind::Closed) {
      // Released before FinishDisconnect, which would otherwise write a leave frame to a closed
      // link.
      lobbyLink_.reset();
      if (state_ == ClientState::InLobby || state_ == ClientState::JoiningLobby) {
        Log::Warning(fmt::format("The lobby connection closed ({} {})", e.closeCode, e.reason));
        FinishDisconnect(e.refused ? DisconnectCause::ServerUnreachable : DisconnectCause::ConnectionLost);
      }
    }
  }
}

void RealtimeClient::PumpRoom() {
  if (!roomLink_) return;
  roomLink_->Poll(events_);
  for (const LinkEvent& e : events_) {
    // As in the lobby loop, events left over from a dropped link are skipped.
    if (!roomLink_) break;
    if (e.kind == LinkEvent::Kind::Message) {
      HandleRoomFrame(e);
    } else if (e.kind == LinkEvent::Kind::Closed) {
      HandleRoomClosed(e);
    }
  }
}

void RealtimeClient::PumpTimers() {
  const double now = SteadySeconds();
  // No link means no attempt is under way. One that has started is left to finish even past the
  // window, and the time limit is checked again once it closes.
  if (state_ == ClientState::Reconnecting && !roomLink_) {
    // With the defaults of 15 s and 1 s, a break at 100 is tried at once; if that attempt closes
    // at 100.2, the next is due at 101.2, and the first check after 115 without a link gives up.
    if (now - reconnectStarted_ > options_.reconnectWindowSeconds) {
      return GiveUpReconnect(DisconnectCause::ConnectionLost, "the seat is no longer held");
    }
    if (now >= nextReconnectAt_) {
      SeatReservation seat;
      seat.processId = processId_;
      seat.roomId = room_.Id;
      seat.sessionId = sessionId_;
      OpenRoomLink(seat, true);
    }
  }
  if (state_ == ClientState::InRoom && roomAcked_ && now >= nextClockSampleAt_) {
    roommsg::EncodeTimeRequest(frame_, now);
    SendRoomFrame(frame_, /*stampTime=*/true);
    ++clockSamplesSent_;
    // The count is already raised, so with 8 samples the first seven are followed by the short
    // pause and the eighth and later ones by the long one. Pauses run from this pump's time, so
    // slow pumping stretches them.
    nextClockSampleAt_ =
        now + (clockSamplesSent_ < options_.clockSamples ? options_.clockSampleSpacingSeconds : options_.clockResyncSeconds);
  }
}

// The first three bad frames are logged in full, the fourth gives the closing notice, and from the
// fifth on they are only counted.
void RealtimeClient::LogBadFrame(const char* from, const std::string& problem) {
  if (badFramesLogged_ < kBadFramesLogged) {
    Log::Warning(fmt::format("Dropped a bad frame from the {}: {}", from, problem));
  } else if (badFramesLogged_ == kBadFramesLogged) {
    Log::Warning("More bad frames from the room server are dropped without a log line");
  }
  ++badFramesLogged_;
}

void RealtimeClient::HandleLobbyFrame(const LinkEvent& event) {
  const colyseus::ServerFrame frame = colyseus::ParseServerFrame(event.data, numberText_);
  switch (frame.kind) {
    case colyseus::ServerFrame::Kind::JoinRoom:
      colyseus::WriteJoinAck(frame_);
      lobbyLink_->Send(frame_);
      return;
    case colyseus::ServerFrame::Kind::Error:
      Log::Warning(fmt::format("The lobby reported an error: {} ({})", frame.text, frame.code));
      return;
    case colyseus::ServerFrame::Kind::RoomData:
      break;
    case colyseus::ServerFrame::Kind::Malformed:
      return LogBadFrame("lobby", frame.problem);
    default:
      return;
  }
  roommsg::Message message;
  if (!roommsg::Decode(frame.text, frame.payload, message, problem_)) {
    return LogBadFrame("lobby", fmt::format("'{}': {}", frame.text, problem_));
  }
  // Holds just what this message changed, while lobbyRooms_ holds the whole list.
  roomListUpdate_.clear();
  // A full list replaces what was known, so here the update is the entire list.
  if (auto* rooms = std::get_if<roommsg::LobbyRooms>(&message)) {
    lobbyRooms_.clear();
    for (const roommsg::LobbyRow& row : rooms->rows) {
      lobbyRooms_.push_back({row.id, row.name, row.players, row.maxPlayers, false});
    }
    roomListUpdate_ = lobbyRooms_;
    // Only the first full list completes the join; OnJoinedLobby therefore comes before the first
    // OnRoomListUpdate.
    if (!lobbyJoined_) {
      lobbyJoined_ = true;
      SetState(ClientState::InLobby);
      Notify([](RealtimeCallbacks& c) { c.OnJoinedLobby(); });
    }
  } else if (auto* upsert = std::get_if<roommsg::LobbyUpsert>(&message)) {
    const RoomInfo info{upsert->row.id, upsert->row.name, upsert->row.players, upsert->row.maxPlayers, false};
    auto it = std::find_if(lobbyRooms_.begin(), lobbyRooms_.end(), [&](const RoomInfo& r) { return r.Id == info.Id; });
    // A known id is overwritten in place and keeps its position; a new one goes to the end.
    if (it == lobbyRooms_.end()) lobbyRooms_.push_back(info);
    else *it = info;
    roomListUpdate_.push_back(info);
  } else if (auto* removed = std::get_if<roommsg::LobbyRemove>(&message)) {
    auto it = std::find_if(lobbyRooms_.begin(), lobbyRooms_.end(), [&](const RoomInfo& r) { return r.Id == removed->id; });
    // Listeners hear nothing of the removal of a room that was not on the list.
    if (it == lobbyRooms_.end()) return;
    // Copied before the erase, which would leave the iterator dangling; listeners need the row to
    // know which room went.
    RoomInfo gone = *it;
    gone.RemovedFromList = true;
    lobbyRooms_.erase(it);
    roomListUpdate_.push_back(gone);
  } else {
    return LogBadFrame("lobby", fmt::format("unexpected '{}'", frame.text));
  }
  // Changes that arrive before the first full list are not announced. The check also covers a
  // listener that left the lobby from OnJoinedLobby, since CloseLobbyLink clears the flag.
  if (lobbyJoined_) Notify([this](RealtimeCallbacks& c) { c.OnRoomListUpdate(roomListUpdate_); });
}

void RealtimeClient::HandleRoomFrame(const LinkEvent& event) {
  frameArrival_ = event.arrival;
  const colyseus::ServerFrame frame = colyseus::ParseServerFrame(event.data, numberText_);
  switch (frame.kind) {
    case colyseus::ServerFrame::Kind::JoinRoom:
      // Kept beyond this connection: a later reconnect has to present it, and each new JoinRoom
      // frame replaces it.
      reconnectionToken_ = std::string(frame.text);
      colyseus::WriteJoinAck(frame_);
      roomLink_->Send(frame_);
      roomAcked_ = true;
      return;
    case colyseus::ServerFrame::Kind::Error:
      Log::Warning(fmt::format("The room server reported an error: {} ({})", frame.text, frame.code));
      // While joining, an error ends the attempt. Inside a room it is only remembered, and
      // HandleRoomClosed uses it to choose between removal and reconnecting.
      if (state_ == ClientState::JoiningRoom) FailPendingJoin(static_cast<int32_t>(frame.code), std::string(frame.text));
      else serverErrorSeen_ = true;
      return;
    case colyseus::ServerFrame::Kind::RoomData: {
      roommsg::Message message;
      if (!roommsg::Decode(frame.text, frame.payload, message, problem_)) {
        return LogBadFrame("room", fmt::format("'{}': {}", frame.text, problem_));
      }
      return HandleRoomMessage(message, event.arrival);
    }
    case colyseus::ServerFrame::Kind::RoomDataBytes: {
      if (frame.text != roommsg::kTransformType) return LogBadFrame("room", "unknown byte message");
      int32_t sender = 0;
      double sendTime = 0;
      if (!roommsg::DecodeTransforms(frame.payload, sender, sendTime, incomingTransforms_, problem_)) {
        return LogBadFrame("room", problem_);
      }
      // The record vector is reused for the next batch, so a sink must copy what it wants to keep.
      // Batches that arrive before the welcome or while leaving are dropped.
      if (sink_ && InRoom()) sink_->OnRemoteTransforms(sender, sendTime, incomingTransforms_);
      return;
    }
    case colyseus::ServerFrame::Kind::Malformed:
      return LogBadFrame("room", frame.problem);
    default:
      return;
  }
}

// Completes a first join or a rejoin. The player table is built apart from room_, so a rejected
// welcome leaves the current room untouched.
void RealtimeClient::HandleWelcome(roommsg::Welcome& w, double arrival) {
  const bool rejoin = state_ == ClientState::Reconnecting;
  if (!rejoin && state_ != ClientState::JoiningRoom) return LogBadFrame("room", "welcome out of turn");
  std::map<int32_t, Player> players;
  for (const roommsg::PlayerEntry& p : w.players) {
    players[p.actor] = Player{p.actor, p.nick, p.actor == w.actor, p.dropped};
  }
  // Local lookups depend on this client being in its own player table, so a welcome without it is
  // refused as a whole.
  if (players.find(w.actor) == players.end()) return LogBadFrame("room", "welcome without this client");
  // Set before any callback, so listeners of the join can already use server time.
  clock_.SetRough(w.serverTime, arrival);
  if (!rejoin) {
    room_.Name = w.roomName;
    room_.MaxPlayers = w.maxPlayers;
    room_.MasterActor = w.master;
    room_.LocalActor = w.actor;
    room_.Players = std::move(players);
    room_.Properties = std::move(w.props);
    // Restarts only on a first join. After a rejoin, numbering goes on, since ids handed out
    // earlier may still be in use.
    nextViewNumber_ = 1;
    clockSamplesSent_ = 0;
    // Zero makes the first clock request due at the next timer pass.
    nextClockSampleAt_ = 0;
    SetState(ClientState::InRoom);
    const Pending what = pending_;
    pending_ = Pending::None;
    Log::Info(fmt::format("Joined room '{}' as player {}", room_.Name, room_.LocalActor));
    // The creator hears OnCreatedRoom first and then OnJoinedRoom; others hear only the latter.
    if (what == Pending::Create) Notify([](RealtimeCallbacks& c) { c.OnCreatedRoom(); });
    Notify([](RealtimeCallbacks& c) { c.OnJoinedRoom(); });
    return;
  }
  // Back after a drop: what changed meanwhile is told as it would have been.
  SetState(ClientState::InRoom);
  Log::Info(fmt::format("Rejoined room '{}'", room_.Name));
  Notify([](RealtimeCallbacks& c) { c.OnReconnected(); });
  // Both differences are worked out before the old table is replaced. With players 1, 2, 3 before
  // and 1, 3, 4 in the welcome, 2 has gone and 4 has arrived.
  std::vector<Player> gone;
  for (const auto& [actor, player] : room_.Players) {
    if (players.find(actor) == players.end()) gone.push_back(player);
  }
  std::vector<Player> arrived;
  for (const auto& [actor, player] : players) {
    if (room_.Players.find(actor) == room_.Players.end()) arrived.push_back(player);
  }
  // Replaced before the callbacks, so listeners that look at the room see the present players.
  room_.Players = std::move(players);
  for (const Player& p : gone) Notify([&](RealtimeCallbacks& c) { c.OnPlayerLeftRoom(p); });
  for (const Player& p : arrived) Notify([&](RealtimeCallbacks& c) { c.OnPlayerEnteredRoom(p); });
  if (room_.MasterActor != w.master) {
    room_.MasterActor = w.master;
    if (const Player* master = room_.Find(w.master)) {
      // A listener may leave the room and so clear the table that the pointer leads into.
      const Player copy = *master;
      Notify([&](RealtimeCallbacks& c) { c.OnMasterClientSwitched(copy); });
    }
  }
  // After a rejoin listeners get the whole table, while an ordinary property message passes on
  // only the entries it set.
  if (room_.Properties != w.props) {
    room_.Properties = std::move(w.props);
    Notify([this](RealtimeCallbacks& c) { c.OnRoomPropertiesUpdate(room_.Properties); });
  }
}

void RealtimeClient::HandleRoomMessage(roommsg::Message& message, double arrival) {
  if (auto* w = std::get_if<roommsg::Welcome>(&message)) return HandleWelcome(*w, arrival);
  // Frames can still arrive between sending the leave and the close, and room_ is kept until then,
  // so LeavingRoom is let through as well.
  if (!InRoom() && state_ != ClientState::LeavingRoom) return;
  if (auto* rpc = std::get_if<roommsg::Rpc>(&message)) {
    if (sink_) sink_->OnRemoteCall(*rpc);
  } else if (auto* tf = std::get_if<roommsg::TimeAnswer>(&message)) {
    if (!clock_.AddSample(tf->clientTime, tf->serverTime, arrival)) LogBadFrame("room", "impossible time sample");
  } else if (auto* props = std::get_if<roommsg::Props>(&message)) {
    for (const auto& [key, value] : props->set) room_.Properties[key] = value;
    // Removals come after the new values, so a key named in both lists ends up deleted. Listeners
    // are handed only the set values and must read the room's table to notice deletions.
    for (const std::string& key : props->removed) room_.Properties.erase(key);
    Notify([&](RealtimeCallbacks& c) { c.OnRoomPropertiesUpdate(props->set); });
  } else if (auto* refused = std::get_if<roommsg::PropsRefused>(&message)) {
    // Expected: two clients raced for a property and the other came first. The table here is already right.
    Log::Info(fmt::format("The room kept its property '{}': the change came too late or was not ours", refused->key));
  } else if (auto* inst = std::get_if<roommsg::Instantiate>(&message)) {
    if (sink_) sink_->OnRemoteInstantiate(*inst);
  } else if (auto* destroy = std::get_if<roommsg::Destroy>(&message)) {
    if (sink_) sink_->OnRemoteDestroy(destroy->viewId, destroy->sender);
  } else if (auto* joined = std::get_if<roommsg::Joined>(&message)) {
    Player p{joined->player.actor, joined->player.nick, false, false};
    // An entry with the same actor number is replaced, not duplicated.
    room_.Players[p.ActorNumber] = p;
    Notify([&](RealtimeCallbacks& c) { c.OnPlayerEnteredRoom(p); });
  } else if (auto* left = std::get_if<roommsg::Left>(&message)) {
    auto it = room_.Players.find(left->actor);
    if (it == room_.Players.end()) return;
    // Copied before the erase, because the callback still needs the player.
    const Player p = it->second;
    room_.Players.erase(it);
    Notify([&](RealtimeCallbacks& c) { c.OnPlayerLeftRoom(p); });
    // Checked again because a listener of OnPlayerLeftRoom may have left the room or disconnected;
    // a master change is then of no interest.
    if (room_.MasterActor != left->master && InRoom()) {
      room_.MasterActor = left->master;
      if (const Player* master = room_.Find(left->master)) {
        const Player copy = *master;
        Notify([&](RealtimeCallbacks& c) { c.OnMasterClientSwitched(copy); });
      }
    }
  } else if (auto* dropped = std::get_if<roommsg::Dropped>(&message)) {
    auto it = room_.Players.find(dropped->actor);
    if (it == room_.Players.end()) return;
    // A dropped player stays in the table and in PlayerCount(), marked inactive, until a Left
    // message removes the entry or a Back message clears the mark.
    it->second.IsInactive = true;
    const Player p = it->second;
    Notify([&](RealtimeCallbacks& c) { c.OnPlayerConnectionLost(p); });
  } else if (auto* back = std::get_if<roommsg::Back>(&message)) {
    auto it = room_.Players.find(back->actor);
    if (it == room_.Players.end()) return;
    it->second.IsInactive = false;
    const Player p = it->second;
    Notify([&](RealtimeCallbacks& c) { c.OnPlayerReconnected(p); });
  } else {
    LogBadFrame("room", "a lobby message on the room connection");
  }
}

// Decides what a closed link means from the state it closed in. The link is released first, so
// PumpTimers sees that no attempt is running and can start the next.
void RealtimeClient::HandleRoomClosed(const LinkEvent& event) {
  roomLink_.reset();
  // Read and cleared together, so an earlier error affects this close and not a later one.
  const bool serverError = serverErrorSeen_;
  serverErrorSeen_ = false;
  switch (state_) {
    case ClientState::JoiningRoom:
      return FailPendingJoin(event.refused ? RoomError::kServerUnreachable : RoomError::kJoinFailed,
                             event.reason.empty() ? "the room connection closed" : event.reason);
    case ClientState::LeavingRoom:
      // The server's close is the expected answer to the leave frame, whatever its code.
      return EndRoom(true);
    case ClientState::Reconnecting: {
      // Nobody at the address: the server is gone, and the room with it.
      if (event.refused) return GiveUpReconnect(DisconnectCause::ServerUnreachable, "the room server is not running");
      if (serverError || event.closeCode == colyseus::kCloseFailedToReconnect ||
          event.closeCode == colyseus::kCloseWithError) {
        return GiveUpReconnect(DisconnectCause::DisconnectByServer, "the room server refused");
      }
      // The retry pause is counted from the end of the failed attempt, not from its start.
      nextReconnectAt_ = SteadySeconds() + options_.reconnectRetrySeconds;
      return;
    }
    case ClientState::InRoom:
      // Removed by the server, or a frame the server would not take: coming back would only repeat it.
      if (event.closeCode == colyseus::kCloseWithError || event.closeCode == 1008 || event.closeCode == 1009 ||
          serverError) {
        Log::Warning(fmt::format("The room server removed this client from room '{}'", room_.Name));
        return FinishDisconnect(DisconnectCause::Kicked);
      }
      if (event.closeCode == colyseus::kCloseServerShutdown || event.closeCode == colyseus::kCloseConsented) {
        return FinishDisconnect(DisconnectCause::DisconnectByServer);
      }
      // Any other close counts as a broken connection, and the held seat is tried again.
      return StartReconnect();
    default:
      return;
  }
}

// ---- room traffic ----

bool RealtimeClient::RequireRoom(const char* what) {
  // Compares with InRoom itself instead of calling InRoom(), which is also true while
  // Reconnecting.
  if (state_ == ClientState::InRoom && roomLink_) {
    // Resets the warning, so each new spell outside a room is logged once and not once per dropped
    // call.
    outsideRoomLogged_ = false;
    return true;
  }
  // While the connection is being restored, what the game sends is dropped: the server replays nothing
  // a client said while away.
  if (!outsideRoomLogged_) {
    outsideRoomLogged_ = true;
    Log::Warning(fmt::format("Not in a connected room: {} dropped", what));
  }
  return false;
}

void RealtimeClient::SendRoomFrame(const std::string& frame, bool stampTime) {
  if (roomLink_) roomLink_->Send(frame, stampTime);
}

// Only sends the request. The local table is left alone and changes when a Props message comes in,
// so a change the server refuses needs no undoing here.
void RealtimeClient::SetRoomProperties(const RoomProperties& set, const std::vector<std::string>& remove,
                                       const RoomProperties* expected) {
  if (!RequireRoom("room properties")) return;
  if (set.empty() && remove.empty()) return;
  roommsg::EncodeProps(frame_, set, remove, expected);
  SendRoomFrame(frame_);
}

void RealtimeClient::CountRoomProperty(const std::string& key) {
  if (!RequireRoom("a counted property")) return;
  roommsg::EncodeCount(frame_, key);
  SendRoomFrame(frame_);
}

void RealtimeClient::SendRpc(int32_t viewId, const std::string& method, const RpcArgs& args, int32_t target) {
  if (!RequireRoom("a remote call")) return;
  roommsg::EncodeRpc(frame_, viewId, method, args, target);
  SendRoomFrame(frame_);
}

// With actor 3, next number 5 and count 2 this returns 3005, reserving 3005 and 3006, and leaves 7
// as the next number. At 999 a count of 1 still fits, while 2 would reach 1000 and gives 0.
// Numbers are not handed back when objects are destroyed.
int32_t RealtimeClient::AllocateViewIds(int32_t count) {
  if (!InRoom() || count < 1 || nextViewNumber_ + count - 1 > kViewsPerActor) return 0;
  const int32_t first = room_.LocalActor * 1000 + nextViewNumber_;
  nextViewNumber_ += count;
  return first;
}

void RealtimeClient::SendInstantiate(const roommsg::Instantiate& message) {
  if (!RequireRoom("a networked object")) return;
  roommsg::EncodeInstantiate(frame_, message);
  SendRoomFrame(frame_);
}

void RealtimeClient::SendDestroy(int32_t viewId) {
  if (!RequireRoom("a networked object's removal")) return;
  roommsg::EncodeDestroy(frame_, viewId);
  SendRoomFrame(frame_);
}

// Drops records without a log line, unlike the senders that go through RequireRoom.
void RealtimeClient::QueueTransform(const roommsg::TransformRecord& record) {
  if (state_ != ClientState::InRoom) return;
  outgoingTransforms_.push_back(record);
}

void RealtimeClient::FlushTransforms() {
  if (outgoingTransforms_.empty()) return;
  if (state_ == ClientState::InRoom && roomLink_) {
    // Taken once, so the batches of one flush carry the same send time.
    const double now = Time();
    // Splits the queue at the message limit: with a limit of M, 2M + 1 records go out as M, M and
    // 1.
    for (size_t at = 0; at < outgoingTransforms_.size(); at += roommsg::kMaxTransformsPerMessage) {
      const size_t count = std::min(roommsg::kMaxTransformsPerMessage, outgoingTransforms_.size() - at);
      colyseus::WriteRoomDataBytesHeader(frame_, roommsg::kTransformType);
      roommsg::AppendTransforms(frame_, now, outgoingTransforms_.data() + at, count);
      SendRoomFrame(frame_);
    }
  }
  // Cleared even when nothing could be sent, so outdated positions are not delivered after a
  // reconnect. The vector keeps its capacity for the next frame.
  outgoingTransforms_.clear();
}

}  // namespace sky
