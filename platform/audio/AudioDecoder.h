// Turns the bytes of a WAV or OGG Vorbis file into 16-bit samples. Content files are outside input: every size
// and field is checked, and anything unusable comes back as an error text rather than a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sky {

struct DecodedAudio {
  int frequency = 0;
  int channels = 0;
  std::vector<int16_t> pcm;  // interleaved
};

// The longest sound we accept; it bounds what a damaged or hostile file can make us allocate.
inline constexpr int64_t kMaxClipFrames = 48000LL * 60 * 15;

bool DecodeWav(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);
bool DecodeOgg(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);
// Picks the decoder from the file's signature.
bool DecodeAudio(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);

}  // namespace sky
