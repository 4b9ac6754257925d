#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>

namespace sky {

bool HeadlessAudioBackend::Play(VoiceId id, const VoiceStart& start) {
  if (!start.clip) return false;
  Voice voice{id, start.clip, std::string(start.source), start.volume, start.mute, start.loop, start.oneShot, time_};
  Record({AudioPlayRecord::Kind::Play, id, voice.source, start.clip->name(), start.volume, start.mute, start.loop,
          start.oneShot, time_});
  voices_.push_back(std::move(voice));
  return true;
}

void HeadlessAudioBackend::Stop(VoiceId id) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  if (it == voices_.end()) return;
  if (!Finished(*it)) {
    Record({AudioPlayRecord::Kind::Stop, id, it->source, it->clip->name(), it->volume, it->mute, it->loop,
            it->oneShot, time_});
  }
  voices_.erase(it);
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
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [this](const Voice& v) { return Finished(v); }),
                voices_.end());
}

bool HeadlessAudioBackend::Finished(const Voice& voice) const {
  return !voice.loop && time_ - voice.startTime >= voice.clip->length();
}

void HeadlessAudioBackend::Record(AudioPlayRecord record) {
  if (records_.size() >= kMaxRecords) records_.pop_front();
  records_.push_back(std::move(record));
}

}  // namespace sky
