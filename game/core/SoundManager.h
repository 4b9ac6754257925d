// The "Sound Manager" data asset: the music, the gameplay tracks that the doors rotate through, and one clip
// per sound effect. The loaded asset is shared for the life of the app, so the track index it holds carries
// over from one scene to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/AudioType.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Core.h"

namespace skyvane {

class SoundManager : public sky::DataAsset {
 public:
  static constexpr const char* kResourceName = "Sound Manager";
  using Clip = std::shared_ptr<sky::AudioClip>;

  int32_t currentTrackIndex = 0;
  Clip main_bg_sound;
  Clip main_gameplay_sound;
  Clip gameover_sound;
  std::vector<Clip> soundTracks;
  Clip click_SFX;
  Clip swipe_SFX;
  Clip jump_SFX;
  Clip collectable_SFX;
  Clip doorOpen_SFX;
  Clip collision_SFX;
  Clip droneFire_SFX;
  Clip slide_SFX;
  Clip Magnet_SFX;
  Clip Shield_SFX;
  Clip Boost_SFX;
  Clip NFTSwitch_SFX;
  Clip BackHit;
  Clip PulserHit;
  Clip SingleBladeHit;
  Clip MetalHit;
  Clip Bodyhit;
  Clip Drillhit;

  void Fields(sky::FieldVisitor& v) override;

  // Moves to the next gameplay track, wrapping to the first after the last, and returns it. The first call
  // after the index was reset to 0 gives track 1. Empty when there are no tracks.
  Clip GetNextClip();

  // The clip a sound plays; empty for a value outside the list or a clip the asset does not set.
  const Clip& ClipFor(AudioType type) const;
};

}  // namespace skyvane
