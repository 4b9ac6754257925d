#include "game/run/GameplayController.h"

#include <cmath>

#include <fmt/format.h>

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SoundController.h"
#include "game/run/HudBars.h"
#include "game/run/ScoreManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/Image.h"
#include "platform/ui/OnScreenJoystick.h"
#include "platform/ui/Text.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(GameplayController);

void GameplayController::Awake() {
  if (GameController* hub = GameController::Current()) {
    hub->isGameStarted = false;
    hub->isGameOver = false;
    hub->_gameplayController = this;
  }
}

void GameplayController::OnEnable() { EventManager::OnGameStarted.Add(this, &GameplayController::GamePlayStarted); }

void GameplayController::OnDisable() {
  EventManager::OnGameStarted.Remove(this, &GameplayController::GamePlayStarted);
}

void GameplayController::Start() {
  sky::Time::set_timeScale(1.0f);
  if (GameController* hub = GameController::Current()) {
    if (SoundController* sound = hub->_soundController.Get()) sound->PlayAudio(AudioType::gamePlayBg);
  }
  if (!_scoreManager) _scoreManager = sky::FindObjectOfType<ScoreManager>();
  // A player who has seen the tutorial steers with the floating joystick from the start; otherwise the
  // tutorial brings its own.
  if (sky::PlayerPrefs::GetInt(GamePreferences::TutorialKey, 0) == 1) {
    if (sky::GameObject* stick = joystick.Get()) {
      stick->SetActive(true);
      if (auto* floating = stick->GetComponent<sky::FloatingJoystick>()) floating->set_enabled(true);
    }
  }
}

void GameplayController::GamePlayStarted() {
  if (GameController* hub = GameController::Current()) hub->isGameStarted = true;
}

void GameplayController::SetScoreManager(ScoreManager* _Manager) { _scoreManager = _Manager; }

void GameplayController::PauseGame() { sky::Time::set_timeScale(0.0f); }
void GameplayController::ResumeGame() { sky::Time::set_timeScale(1.0f); }

void GameplayController::PlayAgain() {
  sky::SceneManager::LoadScene(1);
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) {
    if (sound->_soundManager) sound->_soundManager->currentTrackIndex = 0;
  }
}

void GameplayController::StartMainMeneScene() { sky::SceneManager::LoadScene(0); }

void GameplayController::PlayClickSFX() {
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(AudioType::clickSFX);
}

sky::GameObject* GameplayController::BarPanel(PowerupType type) const {
  switch (type) {
    case PowerupType::SpeedIncrease:
      return SpeedPowerUpBarObject.Get();
    case PowerupType::Shield:
      return ShieldPowerUpBarObject.Get();
    case PowerupType::Magnet:
      return MagnetPowerUpBarObject.Get();
    case PowerupType::DoubleCoins:
      return AugementorPowerUpBarObject.Get();
    default:
      return nullptr;
  }
}

sky::Image* GameplayController::Bar(PowerupType type) const {
  switch (type) {
    case PowerupType::SpeedIncrease:
      return SpeedPowerUpBar.Get();
    case PowerupType::Shield:
      return ShieldPowerUpBar.Get();
    case PowerupType::Magnet:
      return MagnetPowerUpBar.Get();
    case PowerupType::DoubleCoins:
      return AugementorPowerUp.Get();
    default:
      return nullptr;
  }
}

void GameplayController::UpdatePowerupBar(sky::GameObject* powerupEffect, float powerupDuration,
                                          PowerupType ThePowerUpType) {
  (void)powerupEffect;
  switch (ThePowerUpType) {
    case PowerupType::None:
    case PowerupType::MineBomb:
      return;
    case PowerupType::QuantumPulse:
      if (sky::GameObject* panel = QuantumPowerUpBarObject.Get()) panel->SetActive(true);
      return;
    case PowerupType::SpeedIncrease:
    case PowerupType::Shield:
    case PowerupType::Magnet:
    case PowerupType::DoubleCoins:
      break;
    default:
      sky::Log::Error(fmt::format("ThePowerUpType: {} is out of range", static_cast<int32_t>(ThePowerUpType)));
      return;
  }
  hud::StartDrainingBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType), powerupDuration);
}

void GameplayController::RemovePowerUpBar(PowerupType ThePowerUpType) {
  const auto value = static_cast<int32_t>(ThePowerUpType);
  if (value > 7) {
    sky::Log::Error(fmt::format("ThePowerUpType: {} is out of range", value));
    return;
  }
  if (ThePowerUpType == PowerupType::QuantumPulse) {
    if (sky::GameObject* panel = QuantumPowerUpBarObject.Get()) panel->SetActive(false);
    return;
  }
  hud::StopBar(Bar(ThePowerUpType), BarPanel(ThePowerUpType));
}

void GameplayController::UpdateHealthBar(float value, float maxValue) {
  hud::TweenFill(healthBar.Get(), maxValue != 0.0f ? value / maxValue : 0.0f, 0.5f);
}

bool GameplayController::DistanceTier(const std::vector<float>& thresholds, float d, float& tier, float& score) {
  const size_t n = thresholds.size();
  if (n == 0) return false;
  bool assigned = false;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (thresholds[i] <= d && d < thresholds[i + 1]) {
      tier = static_cast<float>(i + 1);
      score = d * static_cast<float>(i + 1) / 10.0f;
      assigned = true;
    }
  }
  if (d >= thresholds[n - 1]) {
    tier = static_cast<float>(n);
    score = d * static_cast<float>(n) / 10.0f;
    assigned = true;
  }
  return assigned;
}

void GameplayController::ShowGameOverUI() {
  distanceCovered = _scoreManager ? _scoreManager->GetScoreValue() : 0.0f;
  DistanceTier(distanceMultipliers, distanceCovered, distanceMultiplier, totalScore);
  achievemntMultiplier = static_cast<float>(achievementsUnlockedInSession);
  totalCoins = static_cast<float>(coins);
  totalScore = totalScore * static_cast<float>(achievementsUnlockedInSession);
  sky::Log::Info(fmt::format("Run over: distance {}, tier {}, achievements {}, coins {}, score {}",
                             static_cast<int64_t>(distanceCovered), static_cast<int64_t>(distanceMultiplier),
                             static_cast<int64_t>(achievemntMultiplier), static_cast<int64_t>(totalCoins),
                             static_cast<int64_t>(std::trunc(totalScore))));
}

void GameplayController::Fields(sky::FieldVisitor& v) {
  v("joystick", joystick);
  v("fireButton", fireButton);
  v("SpeedPowerUpBarObject", SpeedPowerUpBarObject);
  v("MagnetPowerUpBarObject", MagnetPowerUpBarObject);
  v("ShieldPowerUpBarObject", ShieldPowerUpBarObject);
  v("QuantumPowerUpBarObject", QuantumPowerUpBarObject);
  v("AugementorPowerUpBarObject", AugementorPowerUpBarObject);
  v("overlayCanvas", overlayCanvas);
  v("healthBar", healthBar);
  v("SpeedPowerUpBar", SpeedPowerUpBar);
  v("ShieldPowerUpBar", ShieldPowerUpBar);
  v("MagnetPowerUpBar", MagnetPowerUpBar);
  v("AugementorPowerUp", AugementorPowerUp);
  v("QuantumPulseText", QuantumPulseText);
}

}  // namespace skyvane
