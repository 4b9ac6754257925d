#include "game/core/SoundController.h"

#include <fmt/format.h>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/GameServices.h"
#include "game/core/PersistentService.h"
#include "platform/audio/AudioClipLoader.h"

namespace skyvane {

void SoundController::Awake() {
  if (!ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_soundController)) return;

  mainSource = gameObject()->AddComponent<sky::AudioSource>();
  mainSource->set_playOnAwake(false);
  mainSource->set_loop(true);
  sfxSource = gameObject()->AddComponent<sky::AudioSource>();
  sfxSource->set_playOnAwake(false);
  sfxSource->set_volume(kEffectsVolume);

  // The asset's clip fields resolve through the clip loader, which must be in place before it is read.
  sky::AudioClipLoader::Register();
  _soundManager = sky::Resources::Load<SoundManager>(SoundManager::kResourceName);
  if (!_soundManager) {
    // Said once here; from then on every request to play is quietly skipped.
    sky::Log::Warning(fmt::format("No \"{}\" asset was found: the game plays no music and no sound effects",
                                  SoundManager::kResourceName));
  }

  PlayAudio(AudioType::menuBg);
  MuteSound(!GamePreferences::IsSoundOn());
  MuteMusic(!GamePreferences::IsMusicOn());
}

void SoundController::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("_soundManager", _soundManager);
  v("mainSource", mainSource);
  v("sfxSource", sfxSource);
}

void SoundController::PlayAudio(AudioType audioType) {
  switch (audioType) {
    case AudioType::menuBg:
      PlayMusic(audioType, kMusicVolume, true);
      return;
    case AudioType::gamePlayBg:
      PlayMusic(audioType, kMusicVolume, true);
      return;
    case AudioType::gameOverBg:
      PlayMusic(audioType, 1.0f, false);
      return;
    case AudioType::clickSFX:
      // Clicks follow the stored setting rather than the source's mute, which a scene may have lifted.
      if (GamePreferences::IsSoundOn()) PlayEffect(audioType);
      return;
    default:
      // Values outside the list come from bad data or a cast; they play nothing.
      if (static_cast<int32_t>(audioType) > static_cast<int32_t>(AudioType::clickSFX) &&
          static_cast<int32_t>(audioType) < kAudioTypeCount) {
        PlayEffect(audioType);
      }
      return;
  }
}

void SoundController::PlayMusic(AudioType type, float volume, bool loop) {
  if (!mainSource || !HasClip(type)) return;
  mainSource->set_clip(_soundManager->ClipFor(type));
  mainSource->set_volume(volume);
  mainSource->set_loop(loop);
  // The menu starts the track rotation over, so the first door after it plays track 1.
  if (type == AudioType::menuBg) _soundManager->currentTrackIndex = 0;
  mainSource->Play();
}

void SoundController::PlayEffect(AudioType type) {
  if (!sfxSource || !HasClip(type)) return;
  sfxSource->PlayOneShot(_soundManager->ClipFor(type));
}

bool SoundController::HasClip(AudioType type) {
  if (!_soundManager) return false;
  if (_soundManager->ClipFor(type)) return true;
  auto bit = static_cast<size_t>(type);
  if (!reportedMissing_.test(bit)) {
    reportedMissing_.set(bit);
    sky::Log::Warning(fmt::format("The \"{}\" asset has no clip for {}; it is not played", SoundManager::kResourceName,
                                  AudioTypeName(type)));
  }
  return false;
}

void SoundController::MuteMusic(bool isMute) {
  if (mainSource) mainSource->set_mute(isMute);
}

void SoundController::MuteSound(bool isMute) {
  if (sfxSource) sfxSource->set_mute(isMute);
}

void SoundController::ChangeTrack() {
  if (!_soundManager || !mainSource) return;
  SoundManager::Clip next = _soundManager->GetNextClip();
  if (!next) {
    if (!reportedNoTracks_) {
      reportedNoTracks_ = true;
      sky::Log::Warning(
          fmt::format("The \"{}\" asset lists no gameplay tracks (or an empty one); the music stays as it is",
                      SoundManager::kResourceName));
    }
    return;
  }
  mainSource->set_clip(std::move(next));
  mainSource->Play();
}

}  // namespace skyvane
