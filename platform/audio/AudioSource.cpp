/*
 * Keeps the saved settings of a sound source and mirrors them into its player, which owns the
 * voices. Setters write the field and forward it at once, while values filled in by Fields() reach
 * the player through SyncPlayer, run on Awake and again on OnEnable. Both play calls pass through
 * CanPlay; Stop is forwarded whatever the state.
 */
#include "platform/audio/AudioSource.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/audio/AudioClipLoader.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace sky {

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
  clip_ = std::move(clip);
  player_.SetClip(clip_);
}

void AudioSource::set_volume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  player_.SetVolume(volume_);
}

void AudioSource::set_loop(bool loop) {
  loop_ = loop;
  player_.SetLoop(loop_);
}

void AudioSource::set_mute(bool mute) {
  mute_ = mute;
  player_.SetMute(mute_);
}

bool AudioSource::CanPlay() {
  // A disabled source is silent, as it would be after OnDisable stopped it.
  if (isActiveAndEnabled()) return true;
  // Warns once per source, as the flag is never cleared, so a game that calls Play every frame
  // does not flood the log.
  if (!warnedDisabled_) {
    Log::Warning(fmt::format("Audio source on \"{}\" is disabled or inactive and cannot play",
                             gameObject() != nullptr ? gameObject()->name() : std::string()));
  }
  warnedDisabled_ = true;
  return false;
}

void AudioSource::Play() {
  if (CanPlay()) player_.Play();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (CanPlay()) player_.PlayOneShot(std::move(clip), volumeScale);
}

void AudioSource::Stop() { player_.Stop(); }

bool AudioSource::isPlaying() const { return player_.isPlaying(); }

void AudioSource::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("clip", clip_);
  v("volume", volume_);
  v("loop", loop_);
  v("mute", mute_);
  v("playOnAwake", playOnAwake_);
}

void AudioSource::SyncPlayer() {
  player_.SetName(gameObject() != nullptr ? gameObject()->name() : std::string());
  player_.SetClip(clip_);
  player_.SetVolume(volume_);
  player_.SetLoop(loop_);
  player_.SetMute(mute_);
  // A loaded volume may lie outside 0..1; the player clamps it and the result is read back, so 1.5
  // becomes 1.0 here too.
  volume_ = player_.volume();
}

void AudioSource::Awake() {
  AudioClipLoader::Register();
  if (Engine::HasCurrent()) Engine::Current().GetOrAddSystem<AudioSystem>();
  SyncPlayer();
}

void AudioSource::OnEnable() {
  SyncPlayer();
  // Testing clip_ here keeps a source without a clip from setting off the player's no-clip
  // warning.
  if (playOnAwake_ && clip_) player_.Play();
}

void AudioSource::OnDisable() { player_.Stop(); }

}  // namespace sky
