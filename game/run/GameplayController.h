// The single-player scene's controller, as far as the run's components reach it: the run flags cleared when
// the scene starts, the heads-up power-up bars and health bar, pause and resume, the achievement count of
// the session, and the final score of the game-over flow (distance tier times achievements).
#pragma once

#include <cstdint>
#include <vector>

#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"

namespace sky {
class Image;
class Text;
}  // namespace sky

namespace skyvane {

class ScoreManager;

class GameplayController : public sky::Behaviour {
 public:
  // ---- heads-up display and scene references ----
  sky::Ref<sky::GameObject> joystick;
  sky::Ref<sky::GameObject> fireButton;
  sky::Ref<sky::GameObject> SpeedPowerUpBarObject;
  sky::Ref<sky::GameObject> MagnetPowerUpBarObject;
  sky::Ref<sky::GameObject> ShieldPowerUpBarObject;
  sky::Ref<sky::GameObject> QuantumPowerUpBarObject;
  sky::Ref<sky::GameObject> AugementorPowerUpBarObject;
  sky::Ref<sky::GameObject> overlayCanvas;
  sky::Ref<sky::Image> healthBar;
  sky::Ref<sky::Image> SpeedPowerUpBar;
  sky::Ref<sky::Image> ShieldPowerUpBar;
  sky::Ref<sky::Image> MagnetPowerUpBar;
  sky::Ref<sky::Image> AugementorPowerUp;
  sky::Ref<sky::Text> QuantumPulseText;

  // ---- run-time ----
  float distanceCovered = 0.0f;
  float distanceMultiplier = 0.0f;
  float achievemntMultiplier = 0.0f;
  float totalCoins = 0.0f;
  float totalScore = 0.0f;
  std::vector<float> distanceMultipliers{1000.0f, 3000.0f, 5000.0f, 10000.0f};
  int32_t achievementsUnlockedInSession = 1;
  int32_t coins = 0;
  sky::Ref<ScoreManager> _scoreManager;

  // Starts the bar of a picked-up effect (`powerupEffect` is the effect's template object).
  void UpdatePowerupBar(sky::GameObject* powerupEffect, float powerupDuration, PowerupType ThePowerUpType);
  void RemovePowerUpBar(PowerupType ThePowerUpType);
  // Tweens the health bar to value / maxValue over half a second.
  void UpdateHealthBar(float value, float maxValue);
  // The game-over flow.
  void ShowGameOverUI();
  void IncreaseAchievement() { ++achievementsUnlockedInSession; }
  void SetCoinsValue(int32_t _coins) { coins = _coins; }
  void SetScoreManager(ScoreManager* _Manager);
  void PauseGame();
  void ResumeGame();
  void PlayAgain();
  void StartMainMeneScene();
  void PlayClickSFX();
  void GamePlayStarted();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  // The final score before the achievement factor: the distance tier and d x tier / 10 for distance `d`,
  // or nothing (both unchanged) below the first threshold.
  static bool DistanceTier(const std::vector<float>& thresholds, float d, float& tier, float& score);

 private:
  sky::GameObject* BarPanel(PowerupType type) const;
  sky::Image* Bar(PowerupType type) const;
};

}  // namespace skyvane
