// One input is one WebSocket frame from the room server, read as the client reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/realtime/ColyseusFrames.h"
#include "platform/realtime/RoomMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string numberText, problem;
  const sky::colyseus::ServerFrame frame = sky::colyseus::ParseServerFrame(bytes, numberText);
  // The frame's kind picks the decoder: RoomData passes its text and payload to the message
  // decoder, RoomDataBytes its payload to the transform decoder. Other kinds end after parsing.
  // Decoder results and the problem text are ignored, so a refused payload is an acceptable
  // outcome here.
  if (frame.kind == sky::colyseus::ServerFrame::Kind::RoomData) {
    sky::roommsg::Message message;
    sky::roommsg::Decode(frame.text, frame.payload, message, problem);
  } else if (frame.kind == sky::colyseus::ServerFrame::Kind::RoomDataBytes) {
    std::vector<sky::roommsg::TransformRecord> records;
    int32_t sender = 0;
    double sendTime = 0;
    sky::roommsg::DecodeTransforms(frame.payload, sender, sendTime, records, problem);
  }
  return 0;
}
