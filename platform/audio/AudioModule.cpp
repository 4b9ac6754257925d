/*
 * Registers the clip loader and the audio source component once per process, after the core
 * module; later calls return at once.
 */
#include "platform/audio/AudioModule.h"

#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"

namespace sky {

void RegisterAudioModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  AudioClipLoader::Register();
  ComponentRegistry::Register<AudioSource>();
}

}  // namespace sky
