/*
 * Wraps the platform's Base64 functions and turns a failed decoding into an exception.
 */
#include "game/identity/EncodeDecode.h"

#include "platform/core/Base64.h"

namespace skyvane {

std::string EncodeDecode::EncodeString(const std::string& data) { return sky::Base64Encode(data); }

std::string EncodeDecode::DecodeString(const std::string& data) {
  std::optional<std::string> bytes = sky::Base64Decode(data);
  // Throwing keeps bad input apart from valid text that decodes to nothing.
  if (!bytes) throw std::invalid_argument("the text is not Base64");
  return *bytes;
}

}  // namespace skyvane
