// A sound source on an object: the clip it plays, its volume, loop and mute, and whether it starts by itself
// when its object becomes active (playOnAwake). All sources share the process's sound output (AudioOutput).
// Disabling the source or deactivating its object stops what it plays, and enabling it again with
// playOnAwake set plays the clip again from the start.
#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSourcePlayer.h"
#include "platform/core/Component.h"

namespace sky {

class AudioSource : public Behaviour {
 public:
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // Another clip stops what the main voice was playing; the next Play() starts the new one.
  void set_clip(std::shared_ptr<AudioClip> clip);
  float volume() const { return volume_; }
  void set_volume(float volume);  // clamped to 0..1; acts at once, one-shots included
  bool loop() const { return loop_; }
  void set_loop(bool loop);  // read when Play() starts
  bool mute() const { return mute_; }
  void set_mute(bool mute);  // acts at once on all this source plays; playback goes on unheard
  bool playOnAwake() const { return playOnAwake_; }
  void set_playOnAwake(bool value) { playOnAwake_ = value; }

  // Plays the clip from the start, cutting the previous Play().
  void Play();
  // Plays `clip` once on top of everything else at volume() * volumeScale.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
  // Stops the clip and every one-shot.
  void Stop();
  bool isPlaying() const;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Scene files and Instantiate write the fields directly; this hands them to the player.
  void SyncPlayer();
  bool CanPlay();

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = true;
  bool warnedDisabled_ = false;
  AudioSourcePlayer player_;
};

}  // namespace sky
