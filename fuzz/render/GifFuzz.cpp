// Any bytes handed to the GIF decoder as a downloaded profile picture: refused with nothing kept, or decoded
// into frames inside the limits whose middle and last frames compose onto a canvas of the decoded size.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/GifDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits keep each input fast; the checks are the same at any size.
  sky::GifLimits limits;
  limits.maxSide = 256;
  limits.maxFrames = 64;
  limits.maxPixelBytes = 1 << 20;
  sky::GifAnimation gif;
  std::string error;
  if (!gif.Decode(std::span<const uint8_t>(data, size), error, limits)) {
    if (gif.frameCount() != 0 || gif.width() != 0 || error.empty()) std::abort();
    return 0;
  }
  if (gif.frameCount() < 1 || gif.frameCount() > 64) std::abort();
  if (gif.width() < 1 || gif.height() < 1 || gif.width() > 256 || gif.height() > 256) std::abort();
  std::vector<uint8_t> rgba;
  for (int index : {gif.frameCount() / 2, gif.frameCount() - 1}) {
    if (!gif.ComposeFrame(index, rgba)) std::abort();
    if (rgba.size() != static_cast<size_t>(gif.width()) * gif.height() * 4) std::abort();
  }
  return 0;
}
