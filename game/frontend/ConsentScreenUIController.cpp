/*
 * Wires two buttons in Start: one closes the screen and stores the consent, the other opens a link
 * and leaves the screen up. Both first play the click sound through the current game controller,
 * and stay silent when that or its sound controller is absent.
 */
#include "game/frontend/ConsentScreenUIController.h"

#include "game/core/AudioType.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SoundController.h"
#include "game/frontend/OpenLinkOnClick.h"

namespace skyvane {

namespace {
void PlayClick() {
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
}
}  // namespace

void ConsentScreenUIController::Fields(sky::FieldVisitor& v) {
  v("agreeButton", agreeButton);
  v("privacyButton", privacyButton);
  v("url", url);
}

void ConsentScreenUIController::Awake() {
  if (!GamePreferences::HasConsent()) gameObject()->SetActive(false);
}

void ConsentScreenUIController::Start() {
  // Each button is optional: an unset one is skipped and the other still works.
  if (sky::Button* agree = agreeButton.Get()) agree->onClick.AddListener(this, &ConsentScreenUIController::OnAgree);
  if (sky::Button* privacy = privacyButton.Get())
    privacy->onClick.AddListener(this, &ConsentScreenUIController::OnPrivacy);
}

void ConsentScreenUIController::OnAgree() {
  PlayClick();
  gameObject()->SetActive(false);
  GamePreferences::SetConsent(1);
}

void ConsentScreenUIController::OnPrivacy() {
  PlayClick();
  const std::string link = LinkOrPrivacyPolicy(url);
  // With no link to open, the press makes its sound and nothing more.
  if (!link.empty()) OpenInBrowser(link);
}

}  // namespace skyvane
