// The first byte names the message type (in the order below), the rest is its msgpack payload.
#include <cstdint>
#include <string>

#include "platform/realtime/RoomMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* kTypes[] = {"welcome", "rpc",  "props", "inst",  "destroy", "joined", "left",
                                 "dropped", "back", "time",  "rooms", "+",       "-",    "propsRefused"};
  if (size == 0) return 0;
  const char* type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
  sky::roommsg::Message message;
  std::string problem;
  sky::roommsg::Decode(type, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), message, problem);
  return 0;
}
