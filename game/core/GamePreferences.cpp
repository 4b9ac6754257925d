/*
 * Wraps stored player preferences in named getters and setters that go straight to PlayerPrefs,
 * with no copy held here, so a change shows at the next read.
 */
#include "game/core/GamePreferences.h"

#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

// Zero means on, and a missing key reads as 0, so music starts on; after SetMusic(1) this returns
// false. Sound and the ghost follow the same convention, the opposite of reduced motion, where 1
// is on.
bool GamePreferences::IsMusicOn() { return sky::PlayerPrefs::GetInt(MusicKey, 0) == 0; }
bool GamePreferences::IsSoundOn() { return sky::PlayerPrefs::GetInt(SoundKey, 0) == 0; }
bool GamePreferences::HasConsent() { return sky::PlayerPrefs::GetInt(ConsentKey, 0) == 0; }

void GamePreferences::SetMusic(int32_t val) { sky::PlayerPrefs::SetInt(MusicKey, val); }
void GamePreferences::SetSound(int32_t val) { sky::PlayerPrefs::SetInt(SoundKey, val); }
void GamePreferences::SetConsent(int32_t val) { sky::PlayerPrefs::SetInt(ConsentKey, val); }

std::string GamePreferences::GetSelectedNFT() { return sky::PlayerPrefs::GetString(SelectedNFTKey, ""); }
void GamePreferences::SetSelectedNFT(std::string_view val) { sky::PlayerPrefs::SetString(SelectedNFTKey, val); }

bool GamePreferences::IsGhostOn() { return sky::PlayerPrefs::GetInt(GhostKey, 0) == 0; }
void GamePreferences::SetGhost(int32_t val) { sky::PlayerPrefs::SetInt(GhostKey, val); }

// Compares the whole key, case included; a new preference key counts as reserved only once it is
// added to this list.
bool GamePreferences::IsReservedKey(std::string_view key) {
  for (const char* reserved :
       {MusicKey, SoundKey, ConsentKey, SelectedNFTKey, TutorialKey, LoginKey, AchievementsKey, BestRunScoreKey,
        ReducedMotionKey, SafePaletteKey, ControlBindingsKey, GhostKey, BestRunGhostKey}) {
    if (key == reserved) return true;
  }
  return false;
}

}  // namespace skyvane
