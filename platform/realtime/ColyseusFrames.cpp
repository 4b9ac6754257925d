/*
 * Decodes one received frame into a ServerFrame and builds the client's outgoing frames.
 * ParseServerFrame picks a branch by the low five bits of the first byte and reads the rest
 * through a Reader, a cursor that the header readers advance in wire order. Those readers return
 * false when the bytes run out or a prefix is unknown, and the parser turns that into a Malformed
 * frame. Text and payload are views, so the received buffer and numberText must stay unchanged
 * while the frame is in use.
 */
#include "platform/realtime/ColyseusFrames.h"

#include <cstring>

namespace sky::colyseus {

namespace {

// A bounded reader over the frame.
struct Reader {
  std::string_view bytes;
  size_t at = 0;

  // Subtracting cannot wrap because at never passes bytes.size(), whereas at + n could overflow
  // for a huge n. Byte, Little and Take do no checking of their own, so callers must ask here
  // first.
  bool Has(size_t n) const { return bytes.size() - at >= n; }
  uint8_t Byte() { return static_cast<uint8_t>(bytes[at++]); }
  template <class T>
  T Little() {
    T value{};
    // Goes through a byte copy because a number can start at any offset in the frame, where
    // reading it in place could be misaligned.
    unsigned char raw[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<unsigned char>(bytes[at + i]);
    std::memcpy(&value, raw, sizeof(T));  // the machine is little-endian, as the wire is
    at += sizeof(T);
    return value;
  }
  std::string_view Take(size_t n) {
    std::string_view out = bytes.substr(at, n);
    at += n;
    return out;
  }
  std::string_view Rest() { return Take(bytes.size() - at); }
};

// The mask keeps the top three bits, so 0xa0 to 0xbf match and carry a length of 0 to 31 in the
// low five. 0xd9, 0xda and 0xdb put the length in the next 1, 2 or 4 bytes.
bool IsSchemaString(uint8_t prefix) { return (prefix & 0xe0) == 0xa0 || (prefix >= 0xd9 && prefix <= 0xdb); }

// Sets out only on success, but a failed read may already have consumed the prefix and length, so
// it cannot be retried on the same Reader. Bytes a3 61 62 63 give length 3 and "abc".
bool ReadSchemaString(Reader& r, std::string_view& out) {
  if (!r.Has(1)) return false;
  const uint8_t prefix = r.Byte();
  size_t length = 0;
  if ((prefix & 0xe0) == 0xa0) {
    length = prefix & 0x1f;
  } else if (prefix == 0xd9) {
    if (!r.Has(1)) return false;
    length = r.Byte();
  } else if (prefix == 0xda) {
    if (!r.Has(2)) return false;
    length = r.Little<uint16_t>();
  } else if (prefix == 0xdb) {
    if (!r.Has(4)) return false;
    length = r.Little<uint32_t>();
  } else {
    return false;
  }
  // The length is the sender's claim and can be as large as 0xffffffff. Without this check Take
  // would push at past the end, and the subtraction in Has would then wrap.
  if (!r.Has(length)) return false;
  out = r.Take(length);
  return true;
}

// Numbers in headers are whole; a float code reads as its whole part.
bool ReadSchemaNumber(Reader& r, int64_t& out) {
  if (!r.Has(1)) return false;
  const uint8_t prefix = r.Byte();
  if (prefix <= 0x7f) {
    out = prefix;
    return true;
  }
  // The top 32 prefixes are small negatives read as a signed byte: 0xff is -1 and 0xe0 is -32.
  if (prefix >= 0xe0) {
    out = static_cast<int8_t>(prefix);
    return true;
  }
  // The argument is there only for its type, which sets both how many bytes are needed and how
  // they are read.
  auto take = [&](auto sample) {
    using T = decltype(sample);
    if (!r.Has(sizeof(T))) return false;
    out = static_cast<int64_t>(r.Little<T>());
    return true;
  };
  switch (prefix) {
    case 0xcc: return take(uint8_t{});
    case 0xcd: return take(uint16_t{});
    case 0xce: return take(uint32_t{});
    case 0xcf: return take(uint64_t{});
    case 0xd0: return take(int8_t{});
    case 0xd1: return take(int16_t{});
    case 0xd2: return take(int32_t{});
    case 0xd3: return take(int64_t{});
    case 0xca: {
      if (!r.Has(4)) return false;
      const float f = r.Little<float>();
      // Written as a negated range test so that NaN, which fails both comparisons, is rejected
      // too. The bound sits just under 2^63 (about 9.22e18), beyond which the cast would be
      // undefined.
      if (!(f > -9.2e18f && f < 9.2e18f)) return false;
      out = static_cast<int64_t>(f);
      return true;
    }
    case 0xcb: {
      if (!r.Has(8)) return false;
      const double d = r.Little<double>();
      if (!(d > -9.2e18 && d < 9.2e18)) return false;
      out = static_cast<int64_t>(d);
      return true;
    }
    default:
      return false;
  }
}

// A message type: a string, or a number read as its decimal text.
bool ReadType(Reader& r, std::string_view& out, std::string& numberText) {
  if (!r.Has(1)) return false;
  // Peeks without advancing, because whichever reader is chosen consumes the prefix itself.
  if (IsSchemaString(static_cast<uint8_t>(r.bytes[r.at]))) return ReadSchemaString(r, out);
  int64_t number = 0;
  if (!ReadSchemaNumber(r, number)) return false;
  numberText = std::to_string(number);
  out = numberText;
  return true;
}

// Starts from a fresh frame, so fields filled before the failure are dropped. Only the pointer is
// kept, so pass string literals.
ServerFrame Malformed(const char* problem) {
  ServerFrame frame;
  frame.problem = problem;
  return frame;
}

}  // namespace

ServerFrame ParseServerFrame(std::string_view bytes, std::string& numberText) {
  if (bytes.empty()) return Malformed("empty frame");
  // Starts at 1 because byte 0 is the protocol code, which the switch reads directly.
  Reader r{bytes, 1};
  ServerFrame frame;
  // The top bits are modifiers that only schema input sets; they never change how the rest is read here.
  switch (static_cast<uint8_t>(bytes[0]) & 0x1f) {
    case kJoinRoom: {
      if (!r.Has(1)) return Malformed("join without token");
      // The token has a plain one-byte length instead of a schema string prefix, so it holds at
      // most 255 bytes.
      const size_t tokenLength = r.Byte();
      if (!r.Has(tokenLength)) return Malformed("join token cut short");
      frame.text = r.Take(tokenLength);
      frame.kind = ServerFrame::Kind::JoinRoom;
      return frame;
    }
    case kError:
      if (!ReadSchemaNumber(r, frame.code)) return Malformed("error without code");
      if (!ReadSchemaString(r, frame.text)) return Malformed("error without message");
      frame.kind = ServerFrame::Kind::Error;
      return frame;
    case kRoomData:
      if (!ReadType(r, frame.text, numberText)) return Malformed("room data without type");
      frame.payload = r.Rest();
      frame.kind = ServerFrame::Kind::RoomData;
      return frame;
    case kRoomDataBytes:
      if (!ReadType(r, frame.text, numberText)) return Malformed("room bytes without type");
      frame.payload = r.Rest();
      frame.kind = ServerFrame::Kind::RoomDataBytes;
      return frame;
    case kPing:
      frame.kind = ServerFrame::Kind::Ping;
      return frame;
    case kRoomState:
    case kRoomStatePatch:
    case kRoomResponse:
    case kLeaveRoom:
      // Rooms here keep no synchronised state and answer no requests.
      frame.kind = ServerFrame::Kind::Ignored;
      return frame;
    default:
      return Malformed("unknown protocol code");
  }
}

// Picks the shortest prefix that fits: 31 bytes of text start with bf, 32 with d9 20, and 300 with
// da 2c 01.
void AppendSchemaString(std::string& out, std::string_view text) {
  const size_t n = text.size();
  if (n < 32) {
    out.push_back(static_cast<char>(0xa0 | n));
  } else if (n < 0x100) {
    out.push_back(static_cast<char>(0xd9));
    out.push_back(static_cast<char>(n));
  } else if (n < 0x10000) {
    out.push_back(static_cast<char>(0xda));
    out.push_back(static_cast<char>(n & 0xff));
    out.push_back(static_cast<char>(n >> 8));
  } else {
    out.push_back(static_cast<char>(0xdb));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  }
  out.append(text);
}

// Uses four of the forms ReadSchemaNumber accepts: 200 becomes cd c8 00, and values below -32 or
// above 65535 take the nine-byte d3 form.
void AppendSchemaNumber(std::string& out, int64_t value) {
  if (value >= 0 && value <= 0x7f) {
    out.push_back(static_cast<char>(value));
  } else if (value >= -32 && value < 0) {
    out.push_back(static_cast<char>(static_cast<int8_t>(value)));
  } else if (value >= 0 && value <= 0xffff) {
    out.push_back(static_cast<char>(0xcd));
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
  } else {
    out.push_back(static_cast<char>(0xd3));
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  }
}

void WriteJoinAck(std::string& out) { out.assign(1, static_cast<char>(kJoinRoom)); }
void WriteLeave(std::string& out) { out.assign(1, static_cast<char>(kLeaveRoom)); }
void WritePing(std::string& out) { out.assign(1, static_cast<char>(kPing)); }

// The type goes out as a string even when it is all digits: "hi" gives 0d a2 68 69.
void WriteRoomDataHeader(std::string& out, std::string_view type) {
  out.assign(1, static_cast<char>(kRoomData));
  AppendSchemaString(out, type);
}

void WriteRoomDataBytesHeader(std::string& out, std::string_view type) {
  out.assign(1, static_cast<char>(kRoomDataBytes));
  AppendSchemaString(out, type);
}

}  // namespace sky::colyseus
