// The input's first line is the HTTP status, the rest the body of a matchmaking answer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/realtime/Matchmaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const long status = nl == std::string::npos ? 200 : std::strtol(input.substr(0, nl).c_str(), nullptr, 10);
  const std::string body = nl == std::string::npos ? input : input.substr(nl + 1);
  sky::Matchmaker::ReadAnswer(status, status != 0, body, "");
  return 0;
}
