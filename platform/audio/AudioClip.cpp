/*
 * Builds clips from files, from bytes in memory or from ready samples. Both loaders pass their
 * bytes through DecodeAudio and end in FromPcm, which makes the clip object, so its checks apply
 * whichever way a sound comes in. Each failure is logged and gives a null pointer.
 */
#include "platform/audio/AudioClip.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "platform/audio/AudioDecoder.h"
#include "platform/core/Log.h"

namespace sky {

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& file, std::string name) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Sound file {} cannot be read", file.string()));
    return nullptr;
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // An unnamed clip is called after its file without folder or extension: "Sounds/coin.ogg" gives
  // "coin".
  if (name.empty()) name = file.stem().string();
  DecodedAudio decoded;
  std::string error;
  if (!DecodeAudio(bytes, decoded, error)) {
    Log::Error(fmt::format("Sound file {} cannot be played: {}", file.string(), error));
    return nullptr;
  }
  return FromPcm(std::move(name), decoded.frequency, decoded.channels, std::move(decoded.pcm));
}

std::shared_ptr<AudioClip> AudioClip::LoadMemory(std::span<const uint8_t> bytes, std::string name) {
  DecodedAudio decoded;
  std::string error;
  if (!DecodeAudio(bytes, decoded, error)) {
    Log::Error(fmt::format("Sound \"{}\" cannot be played: {}", name, error));
    return nullptr;
  }
  return FromPcm(std::move(name), decoded.frequency, decoded.channels, std::move(decoded.pcm));
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, int frequency, int channels,
                                              std::vector<int16_t> pcm) {
  // The channel range is tested before the remainder, which would otherwise divide by zero.
  // samples() and length() divide by these values too. Seven values in two channels are refused,
  // as the last frame would be half there.
  if (frequency <= 0 || channels < 1 || channels > 2 || pcm.empty() || pcm.size() % channels != 0) {
    Log::Error(fmt::format("Sound \"{}\": {} samples in {} channels at {} Hz is not a playable clip", name,
                           pcm.size(), channels, frequency));
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->set_name(std::move(name));
  clip->frequency_ = frequency;
  clip->channels_ = channels;
  clip->pcm_ = std::move(pcm);
  return clip;
}

}  // namespace sky
