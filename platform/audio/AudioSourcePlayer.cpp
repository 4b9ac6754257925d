/*
 * Turns play, stop and gain requests into voices on the shared output and remembers only their
 * ids. Each call fetches the output afresh, so it may be replaced in between; ids from the old one
 * then match nothing. A non-zero main_ means a voice was started, not that it still sounds, which
 * only the output can tell.
 */
#include "platform/audio/AudioSourcePlayer.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/audio/AudioOutput.h"
#include "platform/core/Log.h"

namespace sky {

AudioSourcePlayer::AudioSourcePlayer(std::string name) : name_(std::move(name)) { oneShots_.reserve(8); }

AudioSourcePlayer::~AudioSourcePlayer() { Stop(); }

void AudioSourcePlayer::SetClip(std::shared_ptr<const AudioClip> clip) {
  // Handing over the same clip again, as a source does on each enable, must not cut the main
  // voice.
  if (clip == clip_) return;
  if (main_ != 0) {
    AudioOutput::Get().Stop(main_);
    main_ = 0;
  }
  clip_ = std::move(clip);
}

void AudioSourcePlayer::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  IAudioBackend& out = AudioOutput::Get();
  if (main_ != 0) out.SetGain(main_, volume_, mute_);
  // Each one-shot keeps its own scale, not the product: scale 3 is capped at 1.0 while volume is
  // 0.5, and gives 0.6 once volume drops to 0.2.
  for (const OneShot& shot : oneShots_) out.SetGain(shot.voice, std::min(volume_ * shot.scale, 1.0f), mute_);
}

void AudioSourcePlayer::SetMute(bool mute) {
  mute_ = mute;
  // The gain call carries volume and mute together, so the unchanged volume is sent again.
  SetVolume(volume_);
}

void AudioSourcePlayer::Play() {
  IAudioBackend& out = AudioOutput::Get();
  if (main_ != 0) {
    out.Stop(main_);
    main_ = 0;
  }
  if (!clip_) {
    if (!warnedNoClip_) Log::Warning(fmt::format("Audio source \"{}\" was asked to play without a clip", name_));
    warnedNoClip_ = true;
    return;
  }
  VoiceId id = AudioOutput::NextVoiceId();
  if (out.Play(id, {clip_, volume_, mute_, loop_, false, name_})) main_ = id;
}

void AudioSourcePlayer::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (!clip) {
    if (!warnedNoClip_) Log::Warning(fmt::format("Audio source \"{}\" was given no clip to play once", name_));
    warnedNoClip_ = true;
    return;
  }
  // Outside Stop, finished one-shots leave the list only here, which keeps it from growing with
  // every sound.
  PruneOneShots();
  float scale = std::max(volumeScale, 0.0f);
  VoiceId id = AudioOutput::NextVoiceId();
  if (AudioOutput::Get().Play(id, {std::move(clip), std::min(volume_ * scale, 1.0f), mute_, false, true, name_})) {
    oneShots_.push_back({id, scale});
  }
}

void AudioSourcePlayer::Stop() {
  IAudioBackend& out = AudioOutput::Get();
  if (main_ != 0) out.Stop(main_);
  main_ = 0;
  for (const OneShot& shot : oneShots_) out.Stop(shot.voice);
  oneShots_.clear();
}

bool AudioSourcePlayer::isPlaying() const {
  IAudioBackend& out = AudioOutput::Get();
  if (main_ != 0 && out.IsPlaying(main_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [&out](const OneShot& s) { return out.IsPlaying(s.voice); });
}

void AudioSourcePlayer::PruneOneShots() {
  IAudioBackend& out = AudioOutput::Get();
  std::erase_if(oneShots_, [&out](const OneShot& s) { return !out.IsPlaying(s.voice); });
}

}  // namespace sky
