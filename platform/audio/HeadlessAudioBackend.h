// The sound output for bots, tests and servers: nothing is heard, but every play and stop is recorded with its
// source, clip, volume and mute, and a voice plays for exactly its clip's length of the time given to Update().
#pragma once

#include <cstddef>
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

// The newest plays and stops, oldest first. A ring of slots made up front with room in their strings for the
// usual names, so a long bot run records every play without reaching the heap.
class AudioRecordRing {
 public:
  class const_iterator {
   public:
    const_iterator(const AudioRecordRing* ring, size_t i) : ring_(ring), i_(i) {}
    const AudioPlayRecord& operator*() const { return (*ring_)[i_]; }
    const AudioPlayRecord* operator->() const { return &(*ring_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const AudioRecordRing* ring_;
    size_t i_;
  };

  explicit AudioRecordRing(size_t capacity);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const AudioPlayRecord& operator[](size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
  const AudioPlayRecord& front() const { return (*this)[0]; }
  const AudioPlayRecord& back() const { return (*this)[count_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }
  void clear() {
    first_ = 0;
    count_ = 0;
  }
  // The slot the next record goes into, the oldest one once the ring is full.
  AudioPlayRecord& PushSlot();

 private:
  std::vector<AudioPlayRecord> slots_;
  size_t first_ = 0;
  size_t count_ = 0;
};

class HeadlessAudioBackend final : public IAudioBackend {
 public:
  // Long bot runs would otherwise grow the record without end; the oldest entries go first.
  static constexpr size_t kMaxRecords = 512;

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
  const AudioRecordRing& records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  double time() const { return time_; }

 private:
  bool Finished(const Voice& voice) const;
  void Record(AudioPlayRecord::Kind kind, const Voice& voice, std::string_view clip);
  // Removes voices_[i], keeping its name's room for the next voice.
  void DropVoice(size_t i);

  double time_ = 0.0;
  std::vector<Voice> voices_;
  std::vector<std::string> spareNames_;
  AudioRecordRing records_{kMaxRecords};
};

}  // namespace sky
