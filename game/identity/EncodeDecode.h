// The two text encoders of the avatar choice kept at the gaming platform: Base64 (standard alphabet, with
// padding) of a text's UTF-8 bytes, and back.
#pragma once

#include <stdexcept>
#include <string>

namespace skyvane {

class EncodeDecode {
 public:
  static std::string EncodeString(const std::string& data);
  // Throws std::invalid_argument (a format error) when `data` is not Base64 text.
  static std::string DecodeString(const std::string& data);
};

}  // namespace skyvane
