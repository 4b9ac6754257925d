/*
 * Looks up the clip for each AudioType and steps through the gameplay tracks. SoundController asks
 * ClipFor before playing music or an effect and treats an empty clip as missing; its ChangeTrack
 * takes the next track from GetNextClip. The two share currentTrackIndex, which SoundController
 * sets back to 0 when the menu music plays.
 */
#include "game/core/SoundManager.h"

namespace skyvane {

void SoundManager::Fields(sky::FieldVisitor& v) {
  // The index is a visited field like the clips, so it may hold a value that GetNextClip did not
  // put there.
  v("currentTrackIndex", currentTrackIndex);
  v("main_bg_sound", main_bg_sound);
  v("main_gameplay_sound", main_gameplay_sound);
  v("gameover_sound", gameover_sound);
  v("soundTracks", soundTracks);
  v("click_SFX", click_SFX);
  v("swipe_SFX", swipe_SFX);
  v("jump_SFX", jump_SFX);
  v("collectable_SFX", collectable_SFX);
  v("doorOpen_SFX", doorOpen_SFX);
  v("collision_SFX", collision_SFX);
  v("droneFire_SFX", droneFire_SFX);
  v("slide_SFX", slide_SFX);
  v("Magnet_SFX", Magnet_SFX);
  v("Shield_SFX", Shield_SFX);
  v("Boost_SFX", Boost_SFX);
  v("NFTSwitch_SFX", NFTSwitch_SFX);
  v("BackHit", BackHit);
  v("PulserHit", PulserHit);
  v("SingleBladeHit", SingleBladeHit);
  v("MetalHit", MetalHit);
  v("Bodyhit", Bodyhit);
  v("Drillhit", Drillhit);
}

SoundManager::Clip SoundManager::GetNextClip() {
  if (soundTracks.empty()) return nullptr;
  // Steps before reading: with three tracks and the index at 0, successive calls give tracks 1, 2,
  // 0, 1. With a single track the index wraps to 0 each time and that track repeats.
  currentTrackIndex += 1;
  // An index below zero can only come from a hand-edited asset; start the rotation over rather than read
  // outside the list.
  if (currentTrackIndex > static_cast<int32_t>(soundTracks.size()) - 1 || currentTrackIndex < 0) {
    currentTrackIndex = 0;
  }
  // The entry itself may be empty. The index has moved all the same, so the next call goes on past
  // it.
  return soundTracks[static_cast<size_t>(currentTrackIndex)];
}

const SoundManager::Clip& SoundManager::ClipFor(AudioType type) const {
  // Static because the function returns a reference, which must outlive the call.
  static const Clip none;
  switch (type) {
    case AudioType::menuBg: return main_bg_sound;
    case AudioType::gamePlayBg: return main_gameplay_sound;
    case AudioType::gameOverBg: return gameover_sound;
    case AudioType::clickSFX: return click_SFX;
    case AudioType::swipeSFX: return swipe_SFX;
    case AudioType::slideSFX: return slide_SFX;
    case AudioType::jumpSFX: return jump_SFX;
    case AudioType::doorOpenSFX: return doorOpen_SFX;
    case AudioType::collectableSFX: return collectable_SFX;
    case AudioType::collisionSFX: return collision_SFX;
    case AudioType::droneFireSFX: return droneFire_SFX;
    case AudioType::BoostPU: return Boost_SFX;
    case AudioType::MagnetPU: return Magnet_SFX;
    case AudioType::ShieldPU: return Shield_SFX;
    case AudioType::nftSwitch: return NFTSwitch_SFX;
    case AudioType::BackHit: return BackHit;
    // The clip fields for hits do not all share the enumerator's name: ElectricHit plays PulserHit
    // and BladeHit plays SingleBladeHit.
    case AudioType::ElectricHit: return PulserHit;
    case AudioType::BladeHit: return SingleBladeHit;
    case AudioType::MetalHit: return MetalHit;
    case AudioType::BodyHit: return Bodyhit;
    case AudioType::DrillHit: return Drillhit;
  }
  return none;
}

}  // namespace skyvane
