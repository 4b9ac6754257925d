// Any text handed to the data-asset reader as a resource file (game constants, sound manager, power-up kinds,
// achievements, service settings), with every type the game registers: refused with a log line, or read.
#include <cstdint>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Resources.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)sky::Resources::ParseDataAsset(text, "fuzz.json");
  return 0;
}
