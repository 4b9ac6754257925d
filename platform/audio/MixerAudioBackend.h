// The desktop sound output on SDL2_mixer. Each voice is a mixer channel; clips are converted to the device's
// format once and kept with the clip. When no sound device opens (a server, a container, a CI box), it falls back
// to SDL's dummy driver so the game runs the same, silently. SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE=<file>
// writes the real mix to a file, which is how the tests listen to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace sky {

class MixerAudioBackend final : public IAudioBackend {
 public:
  // Null (and logged) only when not even the dummy driver opens.
  static std::unique_ptr<MixerAudioBackend> Open();
  ~MixerAudioBackend() override;
  MixerAudioBackend(const MixerAudioBackend&) = delete;
  MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

  std::string_view name() const override { return driver_; }
  bool Play(VoiceId id, const VoiceStart& start) override;
  void Stop(VoiceId id) override;
  void SetGain(VoiceId id, float volume, bool mute) override;
  bool IsPlaying(VoiceId id) override;
  void Update(double realDeltaSeconds) override;

  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  struct Channel {
    VoiceId voice = 0;
    std::shared_ptr<const AudioClip> clip;  // kept alive while the mixer may still read it
  };
  MixerAudioBackend() = default;
  int FindChannel(VoiceId id) const;
  int FreeChannel();
  const void* ChunkFor(const AudioClip& clip);

  std::string driver_;
  int frequency_ = 0;
  uint16_t format_ = 0;
  int channels_ = 0;
  uint64_t deviceSerial_ = 0;
  std::vector<Channel> mixerChannels_;
};

}  // namespace sky
