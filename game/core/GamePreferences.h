// The values the game keeps on the device under fixed keys, and named reads and writes for the settings,
// the consent screen and the chosen avatar. Unset keys read as their defaults: music and sound on, consent
// still to be given, no avatar chosen, tutorial not seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skyvane {

class GamePreferences {
 public:
  // 0 = on, 1 = off.
  static constexpr const char* MusicKey = "Music";
  static constexpr const char* SoundKey = "Sound";
  // 0 = the consent screen still has to be accepted, 1 = accepted.
  static constexpr const char* ConsentKey = "Consent";
  // Text: the chosen avatar item, empty when none has been chosen.
  static constexpr const char* SelectedNFTKey = "SelectedNFT";
  // 1 once the tutorial has been started on this device.
  static constexpr const char* TutorialKey = "isTutorial";
  // 1 after a successful Android login, 0 after logout.
  static constexpr const char* LoginKey = "Login";
  // Text: the stored achievements.
  static constexpr const char* AchievementsKey = "AchievementsSaveData";
  // The best final score the game-over screen has shown on this device (whole number; 0 before any run).
  static constexpr const char* BestRunScoreKey = "BestRunScore";
  // 1 = reduced motion (no camera shake, no screen flashes); 0 or absent = full motion.
  static constexpr const char* ReducedMotionKey = "ReducedMotion";
  // 1 = the colour-blind-safe palette for hazards and pick-ups; 0 or absent = the authored colours.
  static constexpr const char* SafePaletteKey = "SafePalette";
  // Text: the player's remapped controls, as the input actions save their binding overrides.
  static constexpr const char* ControlBindingsKey = "ControlBindings";
  // 0 or absent = the best run flies beside the player as a ghost in single play; 1 = no ghost.
  static constexpr const char* GhostKey = "Ghost";
  // Text: the best single-play run's flight on this device (GhostRecording).
  static constexpr const char* BestRunGhostKey = "BestRunGhost";

  static bool IsMusicOn();
  static bool IsSoundOn();
  // True while the consent screen must still be shown.
  static bool HasConsent();
  static void SetMusic(int32_t val);
  static void SetSound(int32_t val);
  static void SetConsent(int32_t val);
  static std::string GetSelectedNFT();
  static void SetSelectedNFT(std::string_view val);
  static bool IsGhostOn();
  static void SetGhost(int32_t val);

  // True for the keys above; the save record must live under some other key.
  static bool IsReservedKey(std::string_view key);
};

}  // namespace skyvane
