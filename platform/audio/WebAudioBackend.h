// The browser's sound output on Web Audio: each clip becomes one AudioBuffer the first time it plays (kept with
// the clip, released with it), each voice a buffer source through its own gain. Browsers keep audio suspended
// until the player first presses a key, clicks or touches the page; the page resumes it then. A one-shot that
// would start while audio is still suspended is skipped, so the first gesture does not set off every sound the
// menus asked for; loops (music) start and are heard from that gesture on.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace sky {

class WebAudioBackend final : public IAudioBackend {
 public:
  // Null (and logged) when the browser has no Web Audio.
  static std::unique_ptr<WebAudioBackend> Open();
  ~WebAudioBackend() override;

  std::string_view name() const override { return "webaudio"; }
  bool Play(VoiceId id, const VoiceStart& start) override;
  void Stop(VoiceId id) override;
  void SetGain(VoiceId id, float volume, bool mute) override;
  bool IsPlaying(VoiceId id) override;
  void Update(double realDeltaSeconds) override;

 private:
  WebAudioBackend() = default;
  // The page's id of the clip's buffer, uploaded on first use.
  int BufferFor(const AudioClip& clip);
  int nextBuffer_ = 1;
};

}  // namespace sky
