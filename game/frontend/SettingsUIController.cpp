/*
 * Keeps the settings switches, their labels and the stored preferences in step. Start reads the
 * preferences into labels and switches and then attaches the handlers. From there a change of a
 * switch goes to its handler, which stores the value, passes it to the sound controller for music
 * and sound, and swaps the label. Switches are set without notification, so showing a stored value
 * does not run a handler.
 */
#include "game/frontend/SettingsUIController.h"

#include <fmt/format.h>

#include "game/core/AccessibilitySettings.h"
#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SoundController.h"
#include "game/frontend/OpenLinkOnClick.h"

namespace skyvane {

namespace {
// Looked up at each use instead of being kept, and null when there is no game controller or it has
// no sound controller; callers test the result and skip the sound.
SoundController* Sound() {
  GameController* hub = GameController::Current();
  return hub ? hub->_soundController.Get() : nullptr;
}

// Shows the label of the switch's state and hides the other.
void ShowState(sky::Ref<sky::Text>& onText, sky::Ref<sky::Text>& offText, bool on) {
  // Each label is tested by itself, so a panel that has only one of the two still works.
  if (sky::Text* t = onText.Get()) t->gameObject()->SetActive(on);
  if (sky::Text* t = offText.Get()) t->gameObject()->SetActive(!on);
}

void Bind(sky::Ref<sky::Toggle>& toggle, bool on, SettingsUIController* owner, void (SettingsUIController::*handler)(bool)) {
  sky::Toggle* t = toggle.Get();
  if (!t) return;
  // The value is set silently and before the listener is attached, so opening the panel does not
  // write the preference back.
  t->SetIsOnWithoutNotify(on);
  t->onValueChanged.AddListener(owner, handler);
}
}  // namespace

void SettingsUIController::Fields(sky::FieldVisitor& v) {
  v("musicOnText", musicOnText);
  v("musicOffText", musicOffText);
  v("soundOnText", soundOnText);
  v("soundOffText", soundOffText);
  v("musicToggle", musicToggle);
  v("soundToggle", soundToggle);
  v("musicImage", musicImage);
  v("reducedMotionToggle", reducedMotionToggle);
  v("safePaletteToggle", safePaletteToggle);
  v("reducedMotionOnText", reducedMotionOnText);
  v("reducedMotionOffText", reducedMotionOffText);
  v("safePaletteOnText", safePaletteOnText);
  v("safePaletteOffText", safePaletteOffText);
  v("ghostToggle", ghostToggle);
  v("ghostOnText", ghostOnText);
  v("ghostOffText", ghostOffText);
}

void SettingsUIController::Start() {
  SetInitialState();
  Bind(musicToggle, GamePreferences::IsMusicOn(), this, &SettingsUIController::OnMusicClicked);
  Bind(soundToggle, GamePreferences::IsSoundOn(), this, &SettingsUIController::OnSoundClicked);
  Bind(reducedMotionToggle, AccessibilitySettings::IsReducedMotion(), this,
       &SettingsUIController::OnReducedMotionClicked);
  Bind(safePaletteToggle, AccessibilitySettings::IsSafePalette(), this, &SettingsUIController::OnSafePaletteClicked);
  Bind(ghostToggle, GamePreferences::IsGhostOn(), this, &SettingsUIController::OnGhostClicked);
}

// Attaches no listeners, so it can be called again to show the stored values afresh without a
// handler being added twice; that part belongs to Bind.
void SettingsUIController::SetInitialState() {
  sky::Log::Info("ere");
  const bool music = GamePreferences::IsMusicOn(), sound = GamePreferences::IsSoundOn();
  ShowState(musicOnText, musicOffText, music);
  if (sky::Toggle* t = musicToggle.Get()) t->SetIsOnWithoutNotify(music);
  ShowState(soundOnText, soundOffText, sound);
  if (sky::Toggle* t = soundToggle.Get()) t->SetIsOnWithoutNotify(sound);
  const bool reduced = AccessibilitySettings::IsReducedMotion(), safe = AccessibilitySettings::IsSafePalette();
  ShowState(reducedMotionOnText, reducedMotionOffText, reduced);
  if (sky::Toggle* t = reducedMotionToggle.Get()) t->SetIsOnWithoutNotify(reduced);
  ShowState(safePaletteOnText, safePaletteOffText, safe);
  if (sky::Toggle* t = safePaletteToggle.Get()) t->SetIsOnWithoutNotify(safe);
  const bool ghost = GamePreferences::IsGhostOn();
  ShowState(ghostOnText, ghostOffText, ghost);
  if (sky::Toggle* t = ghostToggle.Get()) t->SetIsOnWithoutNotify(ghost);
}

void SettingsUIController::OnMusicClicked(bool toggle) {
  sky::Log::Info(fmt::format("Toggle called{}", toggle ? "True" : "False"));
  // SetMusic is given 0 for on and 1 for off, and MuteMusic the opposite of the switch: turning
  // music on calls SetMusic(0) and MuteMusic(false).
  GamePreferences::SetMusic(toggle ? 0 : 1);
  if (SoundController* sound = Sound()) sound->MuteMusic(!toggle);
  ShowState(musicOnText, musicOffText, toggle);
}

void SettingsUIController::OnSoundClicked(bool toggle) {
  sky::Log::Info(fmt::format("Toggle called{}", toggle ? "True" : "False"));
  GamePreferences::SetSound(toggle ? 0 : 1);
  // Without a sound controller the preference is still stored and the label still changes; only
  // the immediate muting is skipped.
  if (SoundController* sound = Sound()) sound->MuteSound(!toggle);
  ShowState(soundOnText, soundOffText, toggle);
}

void SettingsUIController::OnReducedMotionClicked(bool toggle) {
  // The accessibility setters take the switch's value as it is, true for on, unlike the music,
  // sound and ghost setters.
  AccessibilitySettings::SetReducedMotion(toggle);
  ShowState(reducedMotionOnText, reducedMotionOffText, toggle);
}

void SettingsUIController::OnSafePaletteClicked(bool toggle) {
  AccessibilitySettings::SetSafePalette(toggle);
  ShowState(safePaletteOnText, safePaletteOffText, toggle);
}

void SettingsUIController::OnGhostClicked(bool toggle) {
  // Inverted as for music: on passes 0, off passes 1.
  GamePreferences::SetGhost(toggle ? 0 : 1);
  ShowState(ghostOnText, ghostOffText, toggle);
}

void SettingsUIController::PlayClick() {
  if (SoundController* sound = Sound()) sound->PlayAudio(AudioType::clickSFX);
}

void SettingsUIController::OnAccountClicked() { PlayClick(); }
void SettingsUIController::OnRestorePurchases() { PlayClick(); }
void SettingsUIController::OnSupportClicked() { PlayClick(); }
void SettingsUIController::OnStatsClicked() { PlayClick(); }

void SettingsUIController::OnClose() {
  PlayClick();
  gameObject()->SetActive(false);
}

// The address is passed on as given: an empty one is not replaced by the privacy policy, which
// LinkOrPrivacyPolicy would do.
void SettingsUIController::OpenURL(const std::string& url) { OpenInBrowser(url); }

}  // namespace skyvane
