// The room server's WebSocket frames (Colyseus 0.18): one protocol byte, then a header whose strings and
// numbers use the server's schema encoding (msgpack-like prefixes, little-endian bodies), then the payload.
// Parsing takes any bytes a socket delivers and never reads past them: a frame that does not parse comes
// back as Kind::Malformed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sky::colyseus {

enum Code : uint8_t {
  kJoinRoom = 10,
  kError = 11,
  kLeaveRoom = 12,
  kRoomData = 13,
  kRoomState = 14,
  kRoomStatePatch = 15,
  kRoomDataBytes = 17,
  kPing = 18,
  kRoomRequest = 21,
  kRoomResponse = 22,
};

// WebSocket close codes the server uses.
enum CloseCode : int {
  kCloseConsented = 4000,
  kCloseServerShutdown = 4001,
  kCloseWithError = 4002,
  kCloseFailedToReconnect = 4003,
  kCloseMayTryReconnect = 4010,
};

struct ServerFrame {
  enum class Kind { Malformed, JoinRoom, Error, RoomData, RoomDataBytes, Ping, Ignored };
  Kind kind = Kind::Malformed;
  // JoinRoom: the reconnection token. Error: the message. RoomData / RoomDataBytes: the message type (a
  // numeric type reads as its decimal text).
  std::string_view text;
  // Error: the code.
  int64_t code = 0;
  // RoomData: the msgpack payload (may be empty). RoomDataBytes: the raw bytes.
  std::string_view payload;
  // Why a frame was Malformed.
  const char* problem = "";
};

// Parses one frame from the server. The views point into `bytes` (and `numberText` for numeric types).
ServerFrame ParseServerFrame(std::string_view bytes, std::string& numberText);

// ---- client frames: each Write* replaces `out` with one whole frame ----
void WriteJoinAck(std::string& out);
void WriteLeave(std::string& out);
void WritePing(std::string& out);
// ROOM_DATA header; the caller appends the msgpack payload.
void WriteRoomDataHeader(std::string& out, std::string_view type);
// ROOM_DATA_BYTES header; the caller appends the raw bytes.
void WriteRoomDataBytesHeader(std::string& out, std::string_view type);

// Schema-encoded header pieces (exposed for tests and hostile-client fixtures).
void AppendSchemaString(std::string& out, std::string_view text);
void AppendSchemaNumber(std::string& out, int64_t value);

}  // namespace sky::colyseus
