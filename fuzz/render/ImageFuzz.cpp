// Any bytes handed to the picture decoder as a downloaded PNG or JPEG (profile pictures, avatar thumbnails):
// refused with the texture unchanged, or decoded into an image whose pixels match its size.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/core/Log.h"
#include "platform/render/Texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sky::Texture2D texture(2, 3);
  if (!texture.LoadImage(std::span<const uint8_t>(data, size))) {
    if (texture.width() != 2 || texture.height() != 3) std::abort();  // a refusal leaves the texture alone
    return 0;
  }
  if (texture.width() <= 0 || texture.height() <= 0) std::abort();
  (void)texture.GetPixel(texture.width() - 1, texture.height() - 1);
  return 0;
}
