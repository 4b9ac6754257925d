// A sound decoded into memory: 16-bit samples, interleaved when stereo. Loaded from WAV or OGG content files or
// built from samples in code. Shared by every source that plays it, and kept alive while any of them does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Asset.h"

namespace sky {

class AudioClip : public Asset {
 public:
  // Logs why and returns null when the data is not a WAV or OGG we can play.
  static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& file, std::string name = {});
  static std::shared_ptr<AudioClip> LoadMemory(std::span<const uint8_t> bytes, std::string name);
  // `pcm` holds samples * channels values.
  static std::shared_ptr<AudioClip> FromPcm(std::string name, int frequency, int channels, std::vector<int16_t> pcm);

  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames: one value per channel each.
  int64_t samples() const { return static_cast<int64_t>(pcm_.size()) / channels_; }
  // Seconds.
  double length() const { return static_cast<double>(samples()) / frequency_; }
  std::span<const int16_t> pcm() const { return pcm_; }

  // A backend keeps its own converted copy here, so each clip is converted once per device.
  std::shared_ptr<void>& backendData() const { return backendData_; }

 private:
  AudioClip() = default;

  int frequency_ = 0;
  int channels_ = 0;
  std::vector<int16_t> pcm_;
  mutable std::shared_ptr<void> backendData_;
};

}  // namespace sky
