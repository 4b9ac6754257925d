// The playing half of an audio source, without the scene object around it: a clip with volume, loop and mute,
// one main voice that Play() restarts, and any number of overlapping one-shots. The AudioSource component
// forwards to one of these.
//
// Volume and mute act at once on everything the source is playing, one-shots included. Loop and clip are read
// when Play() starts the main voice; giving a playing source another clip stops its main voice.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace sky {

class AudioSourcePlayer {
 public:
  explicit AudioSourcePlayer(std::string name = {});
  ~AudioSourcePlayer();
  AudioSourcePlayer(const AudioSourcePlayer&) = delete;
  AudioSourcePlayer& operator=(const AudioSourcePlayer&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AudioClip> clip);
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool mute() const { return mute_; }
  void SetMute(bool mute);

  // Plays the clip from its start on the main voice, cutting what the main voice played before.
  void Play();
  // Plays `clip` once more on top of whatever plays, at volume() * volumeScale. Loop does not apply.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  // Stops the main voice and every one-shot.
  void Stop();
  // True while the main voice or any one-shot still plays.
  bool isPlaying() const;

 private:
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  void PruneOneShots();

  std::string name_;
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool warnedNoClip_ = false;
  VoiceId main_ = 0;
  std::vector<OneShot> oneShots_;
};

}  // namespace sky
