/*
 * Translates room messages to and from their wire bytes: MessagePack for most, fixed-size binary
 * records for transform batches. Decode unpacks a payload under size limits, and DecodeObject
 * picks a decoder by message name; the Read helpers then check the kind and range of the fields.
 * Those decoders return nullptr on success or a short reason, which Decode passes on as the
 * problem. The Encode functions write a room-data header and then one map whose declared entry
 * count must match what is packed. Nothing is kept between calls.
 */
#include "platform/realtime/RoomMessages.h"

#include <utility>  // before msgpack: its headers use std::move without including it

#include <cmath>
#include <cstring>
#include <limits>
#include <msgpack.hpp>

#include "platform/realtime/ColyseusFrames.h"

namespace sky::roommsg {

namespace {

using msgpack::object;
namespace type = msgpack::type;

// Bounds for what one message may hold; the server's own limits are lower.
constexpr size_t kMaxItems = 1024;
constexpr size_t kMaxString = 64 * 1024;
// Nesting allowed while unpacking; the deepest messages read here are a few levels, such as a map
// holding a list of player maps.
constexpr size_t kMaxDepth = 8;
// Limits the player list of a welcome as well as the player counts and limits of rooms.
constexpr int32_t kMaxPlayers = 64;

// Gives null both for a missing key and for a value that is no map, so callers treat the two
// alike. If a key occurs twice, the first one counts. The result points into the unpacked object
// and lives only as long as that does.
const object* Find(const object& map, std::string_view key) {
  if (map.type != type::MAP) return nullptr;
  for (uint32_t i = 0; i < map.via.map.size; ++i) {
    const object& k = map.via.map.ptr[i].key;
    if (k.type == type::STR && std::string_view(k.via.str.ptr, k.via.str.size) == key) return &map.via.map.ptr[i].val;
  }
  return nullptr;
}

// Accepts whole numbers from min to max inclusive and leaves out untouched on failure. The bounds
// have to lie within 32 bits, because the value is narrowed after the range check.
bool ReadInt(const object* o, int64_t min, int64_t max, int32_t& out) {
  if (!o) return false;
  int64_t value = 0;
  if (o->type == type::POSITIVE_INTEGER) {
    // Larger unsigned values would turn negative in the cast and might then pass the range check.
    if (o->via.u64 > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    value = static_cast<int64_t>(o->via.u64);
  } else if (o->type == type::NEGATIVE_INTEGER) {
    value = o->via.i64;
  } else {
    return false;
  }
  if (value < min || value > max) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// Takes integers too, since a sender may pack 5.0 as the integer 5. Infinity and NaN fail, but by
// then they are already in out, so a caller must not use it after false.
bool ReadNumber(const object* o, double& out) {
  if (!o) return false;
  switch (o->type) {
    case type::POSITIVE_INTEGER: out = static_cast<double>(o->via.u64); return true;
    case type::NEGATIVE_INTEGER: out = static_cast<double>(o->via.i64); return true;
    case type::FLOAT32:
    case type::FLOAT64: out = o->via.f64; return std::isfinite(out);
    default: return false;
  }
}

// The limit counts bytes, not characters, and an empty string passes; callers that need text test
// for empty themselves.
bool ReadString(const object* o, size_t maxLength, std::string& out) {
  if (!o || o->type != type::STR || o->via.str.size > maxLength) return false;
  out.assign(o->via.str.ptr, o->via.str.size);
  return true;
}

bool ReadBool(const object* o, bool& out) {
  if (!o || o->type != type::BOOLEAN) return false;
  out = o->via.boolean;
  return true;
}

// A property or argument value, kept in the kind it arrived as; a whole number beyond 32 bits reads as a double.
bool ReadScalar(const object& o, RpcValue& out) {
  switch (o.type) {
    case type::BOOLEAN: out = o.via.boolean; return true;
    case type::POSITIVE_INTEGER:
      // 2147483647 stays an int32_t, while 2147483648 becomes a double.
      if (o.via.u64 <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) out = static_cast<int32_t>(o.via.u64);
      else out = static_cast<double>(o.via.u64);
      return true;
    case type::NEGATIVE_INTEGER:
      // The same on the negative side: -2147483648 still fits, and one less becomes a double.
      if (o.via.i64 >= std::numeric_limits<int32_t>::min()) out = static_cast<int32_t>(o.via.i64);
      else out = static_cast<double>(o.via.i64);
      return true;
    case type::FLOAT32:
      // msgpack keeps 32-bit floats in the f64 member too, so both float kinds are read from
      // there; the type tag alone tells them apart.
      if (!std::isfinite(o.via.f64)) return false;
      out = static_cast<float>(o.via.f64);
      return true;
    case type::FLOAT64:
      if (!std::isfinite(o.via.f64)) return false;
      out = o.via.f64;
      return true;
    case type::STR:
      if (o.via.str.size > kMaxString) return false;
      out = std::string(o.via.str.ptr, o.via.str.size);
      return true;
    default:
      // Nil, arrays, maps and binary data are no scalars; ReadProps deals with nil before it calls
      // this.
      return false;
  }
}

// An absent list is valid and means empty, but a value of another kind is an error. The unpack
// limit on arrays bounds the resize. One bad item fails the whole list.
bool ReadScalarList(const object* o, RpcArgs& out) {
  out.clear();
  if (!o) return true;  // absent: none
  if (o->type != type::ARRAY) return false;
  out.resize(o->via.array.size);
  for (uint32_t i = 0; i < o->via.array.size; ++i) {
    if (!ReadScalar(o->via.array.ptr[i], out[i])) return false;
  }
  return true;
}

// N comes from the destination, so a position needs exactly 3 numbers and a rotation exactly 4.
// Values beyond 1e9 either way are refused, which also keeps the conversion to float in range.
template <size_t N>
bool ReadFloats(const object* o, std::array<float, N>& out) {
  if (!o || o->type != type::ARRAY || o->via.array.size != N) return false;
  for (size_t i = 0; i < N; ++i) {
    double d = 0;
    if (!ReadNumber(&o->via.array.ptr[i], d) || std::fabs(d) > 1e9) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

bool ReadPlayer(const object& o, PlayerEntry& out) {
  if (!ReadInt(Find(o, "a"), 1, std::numeric_limits<int32_t>::max(), out.actor)) return false;
  if (!ReadString(Find(o, "s"), 256, out.session)) return false;
  if (!ReadString(Find(o, "n"), 256, out.nick)) return false;
  out.dropped = false;
  // The flag may be left out, which means false; if present, it must be a boolean.
  if (const object* d = Find(o, "d"); d && !ReadBool(d, out.dropped)) return false;
  return true;
}

// Reads a property table in one of two modes. With a removed list, nil marks a deleted key: {a: 1,
// b: nil} gives set {a: 1} and removed [b]. Without one the table is a full state, and nil is an
// error. Keys must have 1 to 256 bytes, and a missing table fails while an empty one passes.
bool ReadProps(const object* o, RoomProperties& set, std::vector<std::string>* removed) {
  set.clear();
  if (removed) removed->clear();
  if (!o || o->type != type::MAP) return false;
  for (uint32_t i = 0; i < o->via.map.size; ++i) {
    const object& k = o->via.map.ptr[i].key;
    const object& v = o->via.map.ptr[i].val;
    if (k.type != type::STR || k.via.str.size == 0 || k.via.str.size > 256) return false;
    std::string key(k.via.str.ptr, k.via.str.size);
    if (v.type == type::NIL) {
      if (!removed) return false;
      removed->push_back(std::move(key));
      continue;
    }
    RpcValue value;
    if (!ReadScalar(v, value)) return false;
    set[std::move(key)] = std::move(value);
  }
  return true;
}

bool ReadLobbyRow(const object& o, LobbyRow& out) {
  // A row is positional: id, name, players, player limit. Further items are ignored, but fewer
  // than four would make the reads below run past the array.
  if (o.type != type::ARRAY || o.via.array.size < 4) return false;
  const object* item = o.via.array.ptr;
  return ReadString(&item[0], 256, out.id) && !out.id.empty() && ReadString(&item[1], 256, out.name) &&
         ReadInt(&item[2], 0, kMaxPlayers, out.players) && ReadInt(&item[3], 0, kMaxPlayers, out.maxPlayers);
}

const char* DecodeWelcome(const object& o, Welcome& w) {
  if (!ReadInt(Find(o, "a"), 1, std::numeric_limits<int32_t>::max(), w.actor)) return "bad actor";
  if (!ReadString(Find(o, "s"), 256, w.session)) return "bad session";
  // 0 is allowed here, though actor numbers themselves start at 1.
  if (!ReadInt(Find(o, "master"), 0, std::numeric_limits<int32_t>::max(), w.master)) return "bad master";
  if (!ReadString(Find(o, "name"), 256, w.roomName)) return "bad room name";
  if (!ReadString(Find(o, "id"), 256, w.roomId)) return "bad room id";
  if (!ReadInt(Find(o, "max"), 1, kMaxPlayers, w.maxPlayers)) return "bad player limit";
  if (!ReadProps(Find(o, "props"), w.props, nullptr)) return "bad properties";
  const object* players = Find(o, "players");
  // The size is checked before the resize, so an overlong list costs no allocation.
  if (!players || players->type != type::ARRAY || players->via.array.size > static_cast<uint32_t>(kMaxPlayers)) {
    return "bad player list";
  }
  w.players.resize(players->via.array.size);
  for (uint32_t i = 0; i < players->via.array.size; ++i) {
    if (!ReadPlayer(players->via.array.ptr[i], w.players[i])) return "bad player";
  }
  if (!ReadNumber(Find(o, "time"), w.serverTime)) return "bad time";
  w.rejoin = false;
  if (const object* re = Find(o, "re"); re && !ReadBool(re, w.rejoin)) return "bad rejoin flag";
  return nullptr;
}

// The view id, method, target and sender are required, while absent arguments mean none.
const char* DecodeRpc(const object& o, Rpc& r) {
  if (!ReadInt(Find(o, "v"), 1, std::numeric_limits<int32_t>::max(), r.viewId)) return "bad view id";
  if (!ReadString(Find(o, "m"), 256, r.method) || r.method.empty()) return "bad method";
  if (!ReadScalarList(Find(o, "a"), r.args)) return "bad arguments";
  if (!ReadInt(Find(o, "t"), 0, 6, r.target)) return "bad target";
  if (!ReadInt(Find(o, "s"), 1, std::numeric_limits<int32_t>::max(), r.sender)) return "bad sender";
  // The time is optional. Setting 0 on failure also replaces an infinity or NaN that ReadNumber
  // may have stored.
  if (!ReadNumber(Find(o, "ts"), r.serverTime)) r.serverTime = 0;
  return nullptr;
}

const char* DecodeInstantiate(const object& o, Instantiate& m) {
  if (!ReadString(Find(o, "p"), 256, m.prefab) || m.prefab.empty()) return "bad template";
  // The top 16 values are kept free because the views of one object take consecutive ids. The
  // highest first id is 2147483631; with 16 views the last is 2147483646, so the addition in
  // RealtimeSession::Spawn cannot overflow.
  if (!ReadInt(Find(o, "v"), 1, std::numeric_limits<int32_t>::max() - 16, m.viewId)) return "bad view id";
  // A message without a count stands for a single view.
  m.viewCount = 1;
  if (const object* c = Find(o, "c"); c && !ReadInt(c, 1, 16, m.viewCount)) return "bad view count";
  if (!ReadFloats(Find(o, "pos"), m.position)) return "bad position";
  if (!ReadFloats(Find(o, "rot"), m.rotation)) return "bad rotation";
  m.group = 0;
  if (const object* g = Find(o, "g"); g && !ReadInt(g, 0, 255, m.group)) return "bad group";
  if (!ReadScalarList(Find(o, "d"), m.data)) return "bad data";
  if (!ReadInt(Find(o, "o"), 1, std::numeric_limits<int32_t>::max(), m.owner)) return "bad owner";
  if (!ReadNumber(Find(o, "ts"), m.serverTime)) m.serverTime = 0;
  return nullptr;
}

// Each branch fills a local value and moves it into out only after its checks have passed. A new
// message kind needs a branch here as well as a place in the Message variant; an unknown name is
// reported as a problem.
const char* DecodeObject(std::string_view type, const object& o, Message& out) {
  if (type == "welcome") {
    Welcome w;
    if (const char* p = DecodeWelcome(o, w)) return p;
    out = std::move(w);
  } else if (type == "rpc") {
    Rpc r;
    if (const char* p = DecodeRpc(o, r)) return p;
    out = std::move(r);
  } else if (type == "props") {
    Props p;
    // Passing the removed list selects the mode in which nil deletes a key, unlike the full table
    // of a welcome.
    if (!ReadProps(Find(o, "set"), p.set, &p.removed)) return "bad property table";
    if (!ReadInt(Find(o, "by"), 0, std::numeric_limits<int32_t>::max(), p.by)) return "bad writer";
    out = std::move(p);
  } else if (type == "propsRefused") {
    PropsRefused r;
    if (!ReadString(Find(o, "k"), 64, r.key)) return "bad refused property";
    out = std::move(r);
  } else if (type == "inst") {
    Instantiate m;
    if (const char* p = DecodeInstantiate(o, m)) return p;
    out = std::move(m);
  } else if (type == "destroy") {
    Destroy d;
    if (!ReadInt(Find(o, "v"), 1, std::numeric_limits<int32_t>::max(), d.viewId)) return "bad view id";
    if (!ReadInt(Find(o, "s"), 1, std::numeric_limits<int32_t>::max(), d.sender)) return "bad sender";
    out = d;
  } else if (type == "joined") {
    Joined j;
    // The player's fields sit directly in the message map, not under a key of their own.
    if (!ReadPlayer(o, j.player)) return "bad player";
    out = std::move(j);
  } else if (type == "left") {
    Left l;
    if (!ReadInt(Find(o, "a"), 1, std::numeric_limits<int32_t>::max(), l.actor)) return "bad actor";
    if (!ReadInt(Find(o, "master"), 0, std::numeric_limits<int32_t>::max(), l.master)) return "bad master";
    out = l;
  } else if (type == "dropped" || type == "back") {
    // Both messages carry just the actor, so one check serves them and only the resulting type
    // differs.
    int32_t actor = 0;
    if (!ReadInt(Find(o, "a"), 1, std::numeric_limits<int32_t>::max(), actor)) return "bad actor";
    if (type == "dropped") out = Dropped{actor};
    else out = Back{actor};
  } else if (type == "time") {
    TimeAnswer t;
    // Both times are required, unlike the timestamps of calls and new objects, which fall back to
    // 0.
    if (!ReadNumber(Find(o, "c"), t.clientTime) || !ReadNumber(Find(o, "s"), t.serverTime)) return "bad time sample";
    out = t;
  } else if (type == "rooms") {
    // The parameter named type does not hide the namespace alias here: before ::, C++ looks up
    // only namespaces and types.
    if (o.type != type::ARRAY || o.via.array.size > kMaxItems) return "bad room list";
    LobbyRooms rooms;
    rooms.rows.resize(o.via.array.size);
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
      if (!ReadLobbyRow(o.via.array.ptr[i], rooms.rows[i])) return "bad room row";
    }
    out = std::move(rooms);
  } else if (type == "+") {
    LobbyUpsert u;
    // The payload is one bare row, the same form as an item of the full list.
    if (!ReadLobbyRow(o, u.row)) return "bad room row";
    out = std::move(u);
  } else if (type == "-") {
    LobbyRemove r;
    // Here the payload is the id string itself, without a map around it.
    if (!ReadString(&o, 256, r.id) || r.id.empty()) return "bad room id";
    out = std::move(r);
  } else {
    return "unknown message type";
  }
  return nullptr;
}

// ---- encoding ----

struct StringSink {
  // A reference, so the packer appends straight to the caller's string, which must outlive it.
  std::string& out;
  void write(const char* data, size_t size) { out.append(data, size); }
};
using Packer = msgpack::packer<StringSink>;

void PackValue(Packer& pk, const RpcValue& value) {
  // The tests compare exact types, so a bool or int32_t is not converted to another kind. The last
  // branch takes whatever alternative remains and treats it as a string; a new kind in RpcValue
  // needs its own branch before it.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          v ? pk.pack_true() : pk.pack_false();
        } else if constexpr (std::is_same_v<T, int32_t>) {
          pk.pack_int32(v);
        } else if constexpr (std::is_same_v<T, float>) {
          pk.pack_float(v);
        } else if constexpr (std::is_same_v<T, double>) {
          pk.pack_double(v);
        } else {
          pk.pack_str(static_cast<uint32_t>(v.size()));
          pk.pack_str_body(v.data(), static_cast<uint32_t>(v.size()));
        }
      },
      value);
}

// Packs any string, so the encoders also use it for values such as a method or prefab name.
void PackKey(Packer& pk, std::string_view key) {
  pk.pack_str(static_cast<uint32_t>(key.size()));
  pk.pack_str_body(key.data(), static_cast<uint32_t>(key.size()));
}

void PackArgs(Packer& pk, const RpcArgs& args) {
  pk.pack_array(static_cast<uint32_t>(args.size()));
  for (const RpcValue& a : args) PackValue(pk, a);
}

template <size_t N>
void PackFloats(Packer& pk, const std::array<float, N>& values) {
  pk.pack_array(N);
  for (float f : values) pk.pack_float(f);
}

// Copies the float's bytes in the machine's own order, and GetF32 reads them back the same way, so
// both ends must agree on byte order. memcpy avoids alignment and aliasing trouble.
void PutF32(std::string& out, float f) {
  char raw[4];
  std::memcpy(raw, &f, 4);
  out.append(raw, 4);
}

float GetF32(const char* at) {
  float f;
  std::memcpy(&f, at, 4);
  return f;
}

}  // namespace

// On failure out holds monostate and problem says why. On success problem is left as it was, so go
// by the return value.
bool Decode(std::string_view type, std::string_view payload, Message& out, std::string& problem) {
  out = std::monostate{};
  try {
    size_t offset = 0;
    // The limits are, in order, for arrays, maps, strings, binary data, extensions and depth.
    // msgpack throws when one is exceeded or the payload is cut short or empty; the catch below
    // turns that into an ordinary failure.
    msgpack::object_handle handle = msgpack::unpack(payload.data(), payload.size(), offset, nullptr, nullptr,
                                                    msgpack::unpack_limit(kMaxItems, kMaxItems, kMaxString, kMaxString,
                                                                          kMaxString, kMaxDepth));
    // unpack stops after one complete value, so leftover bytes show up only by comparing the
    // offset.
    if (offset != payload.size()) {
      problem = "bytes after the payload";
      return false;
    }
    if (const char* p = DecodeObject(type, handle.get(), out)) {
      problem = p;
      out = std::monostate{};
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    problem = std::string("undecodable payload: ") + e.what();
    out = std::monostate{};
    return false;
  }
}

// Reads a 2-byte sender, an 8-byte time, then records of 44 bytes: 4 for the view id, 12 for
// position, 16 for rotation and 12 for velocity. A single bad record fails the batch, and the
// records before it stay in out, so use the results only after true.
bool DecodeTransforms(std::string_view bytes, int32_t& sender, double& sendTime, std::vector<TransformRecord>& out,
                      std::string& problem) {
  out.clear();
  constexpr size_t kHead = 2 + kTransformHeaderBytes;
  // Requires at least one record and no partial one. The minimum is tested first because the sizes
  // are unsigned, and the subtractions after it would wrap on a shorter input.
  if (bytes.size() < kHead + kTransformRecordBytes || (bytes.size() - kHead) % kTransformRecordBytes != 0 ||
      (bytes.size() - kHead) / kTransformRecordBytes > kMaxTransformsPerMessage) {
    problem = "bad transform batch length";
    return false;
  }
  uint16_t who;
  std::memcpy(&who, bytes.data(), 2);
  std::memcpy(&sendTime, bytes.data() + 2, 8);
  sender = who;
  if (sender == 0 || !std::isfinite(sendTime)) {
    problem = "bad transform batch header";
    return false;
  }
  for (size_t at = kHead; at < bytes.size(); at += kTransformRecordBytes) {
    TransformRecord r;
    uint32_t view;
    std::memcpy(&view, bytes.data() + at, 4);
    // The id travels unsigned but is kept as a positive int32_t, so 0 and anything above
    // 2147483647 are refused before the cast.
    if (view == 0 || view > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      problem = "bad transform view id";
      return false;
    }
    r.viewId = static_cast<int32_t>(view);
    const char* f = bytes.data() + at + 4;
    // The offsets count from the end of the id: position at 0, rotation at 12, velocity at 28.
    for (int i = 0; i < 3; ++i) r.position[i] = GetF32(f + 4 * i);
    for (int i = 0; i < 4; ++i) r.rotation[i] = GetF32(f + 12 + 4 * i);
    for (int i = 0; i < 3; ++i) r.velocity[i] = GetF32(f + 28 + 4 * i);
    for (float v : r.position) if (!std::isfinite(v)) { problem = "bad transform value"; return false; }
    for (float v : r.rotation) if (!std::isfinite(v)) { problem = "bad transform value"; return false; }
    for (float v : r.velocity) if (!std::isfinite(v)) { problem = "bad transform value"; return false; }
    out.push_back(r);
  }
  return true;
}

// Writes the time and records in the layout DecodeTransforms reads, but without the 2-byte sender
// that stands first in a received batch. The count is not checked here, so the caller has to keep
// it within kMaxTransformsPerMessage.
void AppendTransforms(std::string& out, double sendTime, const TransformRecord* records, size_t count) {
  char raw[8];
  std::memcpy(raw, &sendTime, 8);
  out.append(raw, 8);
  for (size_t i = 0; i < count; ++i) {
    const auto view = static_cast<uint32_t>(records[i].viewId);
    char id[4];
    std::memcpy(id, &view, 4);
    out.append(id, 4);
    for (float f : records[i].position) PutF32(out, f);
    for (float f : records[i].rotation) PutF32(out, f);
    for (float f : records[i].velocity) PutF32(out, f);
  }
}

// Changed and removed keys share the map under "set", with nil marking a removal, which is the
// form ReadProps takes apart again. A null expected leaves "expect" out altogether, while an empty
// one is still written as an empty map.
void EncodeProps(std::string& out, const RoomProperties& set, const std::vector<std::string>& remove,
                 const RoomProperties* expected) {
  colyseus::WriteRoomDataHeader(out, "props");
  StringSink sink{out};
  Packer pk(sink);
  pk.pack_map(expected ? 2 : 1);
  PackKey(pk, "set");
  // A msgpack map states its size up front, so this sum must equal the pairs written by the two
  // loops below.
  pk.pack_map(static_cast<uint32_t>(set.size() + remove.size()));
  for (const auto& [key, value] : set) {
    PackKey(pk, key);
    PackValue(pk, value);
  }
  for (const std::string& key : remove) {
    PackKey(pk, key);
    pk.pack_nil();
  }
  if (expected) {
    PackKey(pk, "expect");
    pk.pack_map(static_cast<uint32_t>(expected->size()));
    for (const auto& [key, value] : *expected) {
      PackKey(pk, key);
      PackValue(pk, value);
    }
  }
}

void EncodeCount(std::string& out, std::string_view key) {
  colyseus::WriteRoomDataHeader(out, "count");
  StringSink sink{out};
  Packer pk(sink);
  pk.pack_map(1);
  PackKey(pk, "k");
  PackKey(pk, key);
}

// Neither sender nor time is written, though a received call must carry its sender for DecodeRpc
// to accept it.
void EncodeRpc(std::string& out, int32_t viewId, std::string_view method, const RpcArgs& args, int32_t target) {
  colyseus::WriteRoomDataHeader(out, "rpc");
  StringSink sink{out};
  Packer pk(sink);
  pk.pack_map(4);
  PackKey(pk, "v");
  pk.pack_int32(viewId);
  PackKey(pk, "m");
  PackKey(pk, method);
  PackKey(pk, "a");
  PackArgs(pk, args);
  PackKey(pk, "t");
  pk.pack_int32(target);
}

void EncodeInstantiate(std::string& out, const Instantiate& m) {
  colyseus::WriteRoomDataHeader(out, "inst");
  StringSink sink{out};
  Packer pk(sink);
  // Seven keys follow. The owner and the server time in the struct are not sent; a key added below
  // must raise this number, or the reader loses its place.
  pk.pack_map(7);
  PackKey(pk, "p");
  PackKey(pk, m.prefab);
  PackKey(pk, "v");
  pk.pack_int32(m.viewId);
  PackKey(pk, "c");
  pk.pack_int32(m.viewCount);
  PackKey(pk, "pos");
  PackFloats(pk, m.position);
  PackKey(pk, "rot");
  PackFloats(pk, m.rotation);
  PackKey(pk, "g");
  pk.pack_int32(m.group);
  PackKey(pk, "d");
  PackArgs(pk, m.data);
}

// Names the object by a single view id; RealtimeSession passes that of the view on the object
// itself.
void EncodeDestroy(std::string& out, int32_t viewId) {
  colyseus::WriteRoomDataHeader(out, "destroy");
  StringSink sink{out};
  Packer pk(sink);
  pk.pack_map(1);
  PackKey(pk, "v");
  pk.pack_int32(viewId);
}

void EncodeTimeRequest(std::string& out, double clientTime) {
  colyseus::WriteRoomDataHeader(out, "time");
  StringSink sink{out};
  Packer pk(sink);
  pk.pack_map(1);
  PackKey(pk, "c");
  pk.pack_double(clientTime);  // always the 9-byte form (cb + 8), so the stamp sits in the last 8 bytes
}

// Overwrites the time in an already encoded request without packing it again. This works only
// while the packed double is the last thing in the frame, so nothing may be appended after "c". A
// frame shorter than kTimeStampBytes is left alone.
void StampTimeRequest(std::string& frame, double clientTime) {
  if (frame.size() < kTimeStampBytes) return;
  uint64_t bits;
  std::memcpy(&bits, &clientTime, 8);
  for (size_t i = 0; i < 8; ++i) {
    // msgpack stores doubles with the high byte first, so the lowest byte goes to the very end.
    // For 1.0, whose bits are 0x3ff0000000000000, the last eight bytes become 3f f0 and six zeros,
    // whatever the machine's byte order.
    frame[frame.size() - 1 - i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  }
}

}  // namespace sky::roommsg
