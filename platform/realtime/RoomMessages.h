// The race room's messages, as the room server sends and takes them: msgpack tables under a type name, and
// one binary batch for transforms. Decoding checks every field's kind and range and refuses the whole
// message on the first fault (with a short reason), so a hostile or broken frame never reaches the game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/realtime/RpcValue.h"

namespace sky::roommsg {

struct PlayerEntry {
  int32_t actor = 0;
  std::string session;
  std::string nick;
  bool dropped = false;
};

// The room as it is when this client joins (or rejoins after a drop).
struct Welcome {
  int32_t actor = 0;
  std::string session;
  int32_t master = 0;
  std::string roomName;
  std::string roomId;
  int32_t maxPlayers = 0;
  RoomProperties props;
  std::vector<PlayerEntry> players;
  double serverTime = 0;
  bool rejoin = false;
};

struct Joined {
  PlayerEntry player;
};
struct Left {
  int32_t actor = 0;
  int32_t master = 0;
};
struct Dropped {
  int32_t actor = 0;
};
struct Back {
  int32_t actor = 0;
};

struct Props {
  RoomProperties set;
  std::vector<std::string> removed;
  int32_t by = 0;
};

// A property change the server did not apply: the property named by `key` no longer held what the change
// expected, or the change was not the sender's to make.
struct PropsRefused {
  std::string key;
};

struct Rpc {
  int32_t viewId = 0;
  std::string method;
  RpcArgs args;
  int32_t target = 0;
  int32_t sender = 0;
  double serverTime = 0;
};

struct Instantiate {
  std::string prefab;
  int32_t viewId = 0;
  int32_t viewCount = 1;
  std::array<float, 3> position{};
  std::array<float, 4> rotation{0, 0, 0, 1};
  int32_t group = 0;
  RpcArgs data;
  int32_t owner = 0;
  double serverTime = 0;
};

struct Destroy {
  int32_t viewId = 0;
  int32_t sender = 0;
};

struct TimeAnswer {
  double clientTime = 0;
  double serverTime = 0;
};

struct LobbyRow {
  std::string id;
  std::string name;
  int32_t players = 0;
  int32_t maxPlayers = 0;
};
struct LobbyRooms {
  std::vector<LobbyRow> rows;
};
struct LobbyUpsert {
  LobbyRow row;
};
struct LobbyRemove {
  std::string id;
};

using Message = std::variant<std::monostate, Welcome, Joined, Left, Dropped, Back, Props, PropsRefused, Rpc, Instantiate,
                             Destroy, TimeAnswer, LobbyRooms, LobbyUpsert, LobbyRemove>;

// Decodes the payload of a ROOM_DATA frame of `type`. Returns false with `problem` set when the type is
// unknown or the payload is not what that type carries.
bool Decode(std::string_view type, std::string_view payload, Message& out, std::string& problem);

// ---- transforms (ROOM_DATA_BYTES "tf") ----
inline constexpr const char* kTransformType = "tf";
inline constexpr size_t kTransformHeaderBytes = 8;
inline constexpr size_t kTransformRecordBytes = 4 + 10 * 4;
inline constexpr size_t kMaxTransformsPerMessage = 16;

struct TransformRecord {
  int32_t viewId = 0;
  std::array<float, 3> position{};
  std::array<float, 4> rotation{0, 0, 0, 1};
  std::array<float, 3> velocity{};
};

// Reads the relayed batch (u16 sender, f64 send time, records) into `out`, reusing its storage.
bool DecodeTransforms(std::string_view bytes, int32_t& sender, double& sendTime, std::vector<TransformRecord>& out,
                      std::string& problem);
// Appends this client's batch (f64 send time, records) after a ROOM_DATA_BYTES header.
void AppendTransforms(std::string& out, double sendTime, const TransformRecord* records, size_t count);

// ---- what a client sends: each Encode* replaces `out` with one whole ROOM_DATA frame ----
void EncodeProps(std::string& out, const RoomProperties& set, const std::vector<std::string>& remove,
                 const RoomProperties* expected);
void EncodeCount(std::string& out, std::string_view key);
void EncodeRpc(std::string& out, int32_t viewId, std::string_view method, const RpcArgs& args, int32_t target);
void EncodeInstantiate(std::string& out, const Instantiate& message);
void EncodeDestroy(std::string& out, int32_t viewId);
// The client's send time goes in the last 8 bytes (big-endian f64), written just before the frame leaves.
void EncodeTimeRequest(std::string& out, double clientTime);
inline constexpr size_t kTimeStampBytes = 8;
void StampTimeRequest(std::string& frame, double clientTime);

}  // namespace sky::roommsg
