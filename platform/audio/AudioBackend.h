// What a sound output does for the sources above it: start a voice (one clip playing once or looping), change
// its gain, stop it, and say whether it still plays. Voice ids come from AudioOutput and are never reused.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace sky {

using VoiceId = uint64_t;

struct VoiceStart {
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;  // 0..1
  bool mute = false;
  bool loop = false;
  bool oneShot = false;
  std::string_view source;  // the playing source's name, for the record and the log
};

class IAudioBackend {
 public:
  virtual ~IAudioBackend() = default;
  // "headless", or the name of the sound driver in use ("pulseaudio", "alsa", "dummy", "disk"...).
  virtual std::string_view name() const = 0;
  // False (and logged) when the voice could not start.
  virtual bool Play(VoiceId id, const VoiceStart& start) = 0;
  virtual void Stop(VoiceId id) = 0;
  virtual void SetGain(VoiceId id, float volume, bool mute) = 0;
  virtual bool IsPlaying(VoiceId id) = 0;
  // Once a frame with the real (unscaled) time that passed: sound keeps playing while the game is paused.
  virtual void Update(double realDeltaSeconds) = 0;
};

// The platform's sound device (SDL2_mixer on the desktop, Web Audio in the browser); null (logged) when none
// opens. Defined by that platform's backend.
std::unique_ptr<IAudioBackend> OpenDeviceAudioBackend();

}  // namespace sky
