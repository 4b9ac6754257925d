// The sound output for bots, tests and servers: nothing is heard, but every play and stop is recorded with its
// source, clip, volume and mute, and a voice plays for exactly its clip's length of the time given to Update().
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace sky {

struct AudioPlayRecord {
  enum class Kind { Play, Stop };
  Kind kind = Kind::Play;
  VoiceId voice = 0;
  std::string source;
  std::string clip;
  float volume = 0.0f;
  bool mute = false;
  bool loop = false;
  bool oneShot = false;
  double time = 0.0;  // seconds of Update() time since the output opened
};

class HeadlessAudioBackend final : public IAudioBackend {
 public:
  // Long bot runs would otherwise grow the record without end; the oldest entries go first.
  static constexpr size_t kMaxRecords = 4096;

  std::string_view name() const override { return "headless"; }
  bool Play(VoiceId id, const VoiceStart& start) override;
  void Stop(VoiceId id) override;
  void SetGain(VoiceId id, float volume, bool mute) override;
  bool IsPlaying(VoiceId id) override;
  void Update(double realDeltaSeconds) override;

  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    std::string source;
    float volume = 0.0f;
    bool mute = false;
    bool loop = false;
    bool oneShot = false;
    double startTime = 0.0;
  };
  // Voices still playing now; a voice is audible when it is not muted and its volume is above zero.
  const std::vector<Voice>& voices() const { return voices_; }
  const std::deque<AudioPlayRecord>& records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  double time() const { return time_; }

 private:
  bool Finished(const Voice& voice) const;
  void Record(AudioPlayRecord record);

  double time_ = 0.0;
  std::vector<Voice> voices_;
  std::deque<AudioPlayRecord> records_;
};

}  // namespace sky
