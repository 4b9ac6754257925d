/*
 * Answers the game's realtime calls by looking up the engine's session at the time of each call,
 * so no connection state is cached here. Queries and room changes go to the client while the
 * session is online and otherwise get a local, one-player answer. Calls that start something, such
 * as connecting or adding a callback target, go through Client(), which needs no connection.
 */
#include "platform/realtime/Realtime.h"

#include <fmt/format.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/realtime/RealtimeSession.h"
#include "platform/realtime/RealtimeSettings.h"

namespace sky {

namespace {
// Gives nullptr both when there is no session and when the session is not online, so callers
// handle the two cases alike as offline.
RealtimeClient* OnlineClient() {
  RealtimeSession* session = RealtimeSession::Existing();
  return session && session->Online() ? &session->client() : nullptr;
}
}  // namespace

void RealtimeRoom::SetCustomProperties(const RoomProperties& properties) {
  // For an online room the local table is left untouched here, even when no online client is there
  // to take the request. Code that reads a property straight after setting it still sees the old
  // value.
  if (IsOnline) {
    if (RealtimeClient* client = OnlineClient()) client->SetRoomProperties(properties);
    return;
  }
  for (const auto& [key, value] : properties) CustomProperties[key] = value;
}

void RealtimeRoom::SetCustomProperties(const RoomProperties& properties, const RoomProperties& expectedProperties) {
  if (IsOnline) {
    if (RealtimeClient* client = OnlineClient()) client->SetRoomProperties(properties, {}, &expectedProperties);
    return;
  }
  // All expected values are checked before anything is written, so the change lands whole or not
  // at all. A property the room lacks counts as a mismatch: expecting "turn" to be 1 fails when it
  // is 2 and also when it is not set. An empty expectedProperties lets the change through.
  for (const auto& [key, value] : expectedProperties) {
    const RpcValue* current = GetProperty(key);
    if (!current || *current != value) return;
  }
  for (const auto& [key, value] : properties) CustomProperties[key] = value;
}

void RealtimeRoom::CountPlayerProperty(const std::string& name) {
  if (IsOnline) {
    if (RealtimeClient* client = OnlineClient()) client->CountRoomProperty(name);
    return;
  }
  // Offline there is one player, so the count is 1 however often it is asked.
  CustomProperties[name] = std::string("1");
}

// The pointer leads into the room's own table and is no copy, so don't keep it across changes to
// the room.
const RpcValue* RealtimeRoom::GetProperty(const std::string& name) const {
  auto it = CustomProperties.find(name);
  return it == CustomProperties.end() ? nullptr : &it->second;
}

bool Realtime::OfflineMode() { return OnlineClient() == nullptr; }

bool Realtime::IsConnected() {
  if (RealtimeClient* client = OnlineClient()) return client->IsConnected();
  // Offline the client counts as connected once it has a room: there is no server to lose.
  RealtimeSession* session = RealtimeSession::Existing();
  return session && session->Room() != nullptr;
}

bool Realtime::InLobby() {
  RealtimeClient* client = OnlineClient();
  return client && client->InLobby();
}

bool Realtime::IsMasterClient() {
  if (RealtimeClient* client = OnlineClient()) return client->IsMasterClient();
  // The only player of an offline room is its master.
  return true;
}

RealtimeRoom* Realtime::CurrentRoom() {
  RealtimeSession* session = RealtimeSession::Existing();
  return session ? session->Room() : nullptr;
}

const Player* Realtime::LocalPlayer() {
  RealtimeClient* client = OnlineClient();
  const JoinedRoom* room = client ? client->Room() : nullptr;
  // A client that is online but has no room yet also gets nullptr here, so callers must check even
  // when connected.
  return room ? room->Find(room->LocalActor) : nullptr;
}

// The players are copied, so the caller's list does not follow later joins and leaves. It is empty
// offline and outside a room.
std::vector<Player> Realtime::PlayerList() {
  std::vector<Player> out;
  RealtimeClient* client = OnlineClient();
  if (const JoinedRoom* room = client ? client->Room() : nullptr) {
    for (const auto& [actor, player] : room->Players) out.push_back(player);
  }
  return out;
}

RealtimeRoom& Realtime::CreateOfflineRoom(std::string name) {
  RealtimeSession* session = RealtimeSession::Current();
  if (!session) {
    // Without an engine there is nobody to hold the room; hand back one that lives for the program.
    static RealtimeRoom detached;
    // The static object is reused, so it is reset first to drop the properties and buffered calls
    // of an earlier room. References handed out before now show the new room.
    detached = RealtimeRoom();
    detached.Name = std::move(name);
    return detached;
  }
  return session->OpenOfflineRoom(std::move(name));
}

bool Realtime::ConnectUsingSettings() {
  std::string url = RealtimeSettings::kDefaultServerUrl;
  // Later sources win: the built-in address, then the settings asset, then the environment
  // variable, which is ignored when set but empty.
  if (auto settings = RealtimeSettings::Load()) url = settings->ServerUrl;
  if (const char* over = std::getenv("SKYVANE_ROOM_SERVER_URL"); over && *over) url = over;
  return Connect(url);
}

bool Realtime::Connect(const std::string& serverUrl) {
  // Client() is used because OnlineClient() would give nullptr before there is a connection. The
  // address has to be set before Connect() is called on the client.
  RealtimeClient* client = Client();
  if (!client) return false;
  client->SetServerUrl(serverUrl);
  return client->Connect();
}

void Realtime::Disconnect() {
  if (RealtimeSession* session = RealtimeSession::Existing()) session->client().Disconnect();
}

bool Realtime::JoinLobby() {
  RealtimeClient* client = Client();
  return client && client->JoinLobby();
}

bool Realtime::CreateRoom(const std::string& roomName, const RoomOptions& options) {
  RealtimeClient* client = Client();
  return client && client->CreateRoom(roomName, options);
}

bool Realtime::JoinRoom(const RoomInfo& room) {
  RealtimeClient* client = Client();
  return client && client->JoinRoom(room);
}

void Realtime::LeaveRoom() {
  RealtimeSession* session = RealtimeSession::Existing();
  if (!session) return;
  if (session->Online()) session->client().LeaveRoom();
  // This runs after an online leave too, not just when offline.
  session->CloseOfflineRoom();
}

void Realtime::SetNickName(const std::string& nick) {
  if (RealtimeClient* client = Client()) client->SetNickName(nick);
}

void Realtime::AddCallbackTarget(RealtimeCallbacks* target) {
  // Targets can be added before connecting, as this does not ask for an online session.
  if (RealtimeClient* client = Client()) client->AddCallbackTarget(target);
}

void Realtime::RemoveCallbackTarget(RealtimeCallbacks* target) {
  // With no session there is no client that could hold the target, so there is nothing to remove.
  if (RealtimeSession* session = RealtimeSession::Existing()) session->client().RemoveCallbackTarget(target);
}

GameObject* Realtime::Instantiate(const std::string& prefabName, Vector3 position, Quaternion rotation, int32_t group,
                                  const RpcArgs& data) {
  RealtimeSession* session = RealtimeSession::Current();
  if (!session) return nullptr;
  return session->InstantiateNetworked(prefabName, position, rotation, group, data);
}

void Realtime::Destroy(GameObject* networkedObject) {
  if (RealtimeSession* session = RealtimeSession::Existing()) session->DestroyNetworked(networkedObject);
}

double Realtime::Time() {
  // Being online is not enough: until the client is in a room, the engine's own clock is used. The
  // two clocks need not agree, so a time taken before joining should not be compared with one
  // taken after.
  if (RealtimeClient* client = OnlineClient(); client && client->InRoom()) return client->Time();
  return sky::Time::unscaledTimeAsDouble();
}

RealtimeClient* Realtime::Client() {
  RealtimeSession* session = RealtimeSession::Current();
  return session ? &session->client() : nullptr;
}

}  // namespace sky
