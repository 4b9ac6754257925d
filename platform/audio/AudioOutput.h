// The one sound output of the process, shared by every audio source (there is one speaker, like there is one
// screen). Main thread only, like the rest of the engine. Until something opens a device, sources play on a headless output, so game logic that asks whether a
// sound is still playing behaves the same with or without speakers.
#pragma once

#include <memory>

#include "platform/audio/AudioBackend.h"

namespace sky {

class HeadlessAudioBackend;

class AudioOutput {
 public:
  // Opens the sound device through SDL2_mixer (falling back to SDL's dummy driver); if even that fails the
  // output stays headless. Returns the output now in use.
  static IAudioBackend& OpenDevice();
  // Installs a fresh headless output and returns it, for tests and bots that check what was played.
  static HeadlessAudioBackend& UseHeadless();
  // Replaces the output. Voices of the old one stop with it.
  static void Set(std::unique_ptr<IAudioBackend> backend);
  static IAudioBackend& Get();
  // Closes the output (at shutdown); the next Get() starts a headless one.
  static void Close() { Set(nullptr); }
  static void Update(double realDeltaSeconds) { Get().Update(realDeltaSeconds); }
  static VoiceId NextVoiceId();
};

}  // namespace sky
