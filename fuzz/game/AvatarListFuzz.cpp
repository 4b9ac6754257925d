// Any text read as the avatar list: an address or none, never an exception.
#include <cstdint>
#include <string_view>

#include "game/backend/AvatarList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)skyvane::FirstAvatarBundleUrl(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
