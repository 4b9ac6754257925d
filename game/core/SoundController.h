// The one long-lived player of music and sound effects. It owns two sources on its own object: the music
// source (menu, gameplay and game-over music, and the rotating gameplay tracks) and the effects source
// (one-shots that may overlap). The music and sound settings mute them.
#pragma once

#include <bitset>
#include <memory>

#include "game/core/AudioType.h"
#include "game/core/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Core.h"

namespace skyvane {

class SoundController : public sky::Behaviour {
 public:
  static inline sky::EngineLocal<bool> isCreated;

  static constexpr float kMusicVolume = 0.55f;
  static constexpr float kEffectsVolume = 0.55f;

  std::shared_ptr<SoundManager> _soundManager;
  sky::Ref<sky::AudioSource> mainSource;
  sky::Ref<sky::AudioSource> sfxSource;

  void PlayAudio(AudioType audioType);
  void PlayClickSFX() { PlayAudio(AudioType::clickSFX); }
  void MuteMusic(bool isMute);
  void MuteSound(bool isMute);
  // Plays the next gameplay track on the music source, keeping its looping as it is.
  void ChangeTrack();

  void Awake() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // Plays the music clip of `type` from its start.
  void PlayMusic(AudioType type, float volume, bool loop);
  void PlayEffect(AudioType type);
  // Each missing clip is reported once, not every time a game event asks for it.
  bool HasClip(AudioType type);

  std::bitset<kAudioTypeCount> reportedMissing_;
  bool reportedNoTracks_ = false;
};

}  // namespace skyvane
