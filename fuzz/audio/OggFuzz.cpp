// Any bytes handed to the OGG Vorbis decoder: refused with a reason, or decoded into whole frames of the channels it
// reports, never beyond the longest clip we accept.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/audio/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sky::DecodedAudio audio;
  std::string error;
  if (!sky::DecodeOgg(std::span<const uint8_t>(data, size), audio, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (audio.channels <= 0 || audio.frequency <= 0 || audio.pcm.size() % static_cast<size_t>(audio.channels) != 0 ||
      static_cast<int64_t>(audio.pcm.size() / static_cast<size_t>(audio.channels)) > sky::kMaxClipFrames)
    std::abort();
  return 0;
}
