/*
 * Simulates playback against a clock that only Update moves. Play stamps a voice with the current
 * time, Finished compares its age with the clip's length, and Update removes those that are done.
 * Starts and early stops are copied into a fixed ring of records, and the name strings of dropped
 * voices are reused by later ones.
 */
#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>

namespace sky {

bool HeadlessAudioBackend::Play(VoiceId id, const VoiceStart& start) {
  if (!start.clip) return false;
  std::string source;
  if (!spareNames_.empty()) {
    source = std::move(spareNames_.back());
    spareNames_.pop_back();
  }
  source.assign(start.source);
  voices_.push_back(Voice{id, start.clip, std::move(source), start.volume, start.mute, start.loop, start.oneShot, time_});
  Record(AudioPlayRecord::Kind::Play, voices_.back(), start.clip->name());
  return true;
}

void HeadlessAudioBackend::Stop(VoiceId id) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  if (it == voices_.end()) return;
  // A voice that has run its full length ended by itself, so no Stop is recorded for it.
  if (!Finished(*it)) Record(AudioPlayRecord::Kind::Stop, *it, it->clip->name());
  DropVoice(static_cast<size_t>(it - voices_.begin()));
}

void HeadlessAudioBackend::DropVoice(size_t i) {
  spareNames_.push_back(std::move(voices_[i].source));
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
}

void HeadlessAudioBackend::SetGain(VoiceId id, float volume, bool mute) {
  for (Voice& v : voices_) {
    if (v.id == id) {
      v.volume = volume;
      v.mute = mute;
    }
  }
}

bool HeadlessAudioBackend::IsPlaying(VoiceId id) {
  for (const Voice& v : voices_) {
    if (v.id == id) return !Finished(v);
  }
  return false;
}

void HeadlessAudioBackend::Update(double realDeltaSeconds) {
  if (realDeltaSeconds > 0.0) time_ += realDeltaSeconds;
  // Runs from the back because DropVoice erases at i and shifts the later voices, which have been
  // checked by then.
  for (size_t i = voices_.size(); i-- > 0;)
    if (Finished(voices_[i])) DropVoice(i);
}

bool HeadlessAudioBackend::Finished(const Voice& voice) const {
  // A 2 second clip started at time 3 is finished once time_ reaches 5; a looping voice never is.
  return !voice.loop && time_ - voice.startTime >= voice.clip->length();
}

void HeadlessAudioBackend::Record(AudioPlayRecord::Kind kind, const Voice& voice, std::string_view clip) {
  AudioPlayRecord& r = records_.PushSlot();
  r.kind = kind;
  r.voice = voice.id;
  r.source.assign(voice.source);
  r.clip.assign(clip);
  r.volume = voice.volume;
  r.mute = voice.mute;
  r.loop = voice.loop;
  r.oneShot = voice.oneShot;
  r.time = time_;
}

// At least one slot, because indexing takes a remainder by slots_.size().
AudioRecordRing::AudioRecordRing(size_t capacity) : slots_(capacity == 0 ? 1 : capacity) {
  constexpr size_t kNameRoom = 48;  // a source or clip name longer than this grows its slot once
  for (AudioPlayRecord& r : slots_) {
    r.source.reserve(kNameRoom);
    r.clip.reserve(kNameRoom);
  }
}

// With 3 slots in use and first_ at 0, slot 0 is handed out again and first_ moves to 1, now the
// oldest. A reused slot still holds its old record, so the caller must set every field.
AudioPlayRecord& AudioRecordRing::PushSlot() {
  if (count_ < slots_.size()) return slots_[(first_ + count_++) % slots_.size()];
  AudioPlayRecord& oldest = slots_[first_];
  first_ = (first_ + 1) % slots_.size();
  return oldest;
}

}  // namespace sky
