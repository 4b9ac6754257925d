/*
 * Checks the sound setting once, in Start, and mutes the audio source on the same object; with
 * sound on, the source is left as it was.
 */
#include "game/core/AudioSrcToggle.h"

#include <fmt/format.h>

#include "game/core/GamePreferences.h"
#include "platform/audio/AudioSource.h"

namespace skyvane {

void AudioSrcToggle::Start() {
  if (GamePreferences::IsSoundOn()) return;
  auto* source = GetComponent<sky::AudioSource>();
  if (!source) {
    sky::Log::Warning(
        fmt::format("AudioSrcToggle on \"{}\" has no audio source beside it to mute", gameObject()->name()));
    return;
  }
  source->set_mute(true);
}

}  // namespace skyvane
