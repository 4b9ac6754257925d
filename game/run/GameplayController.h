// The single-player scene's controller, one per "Gameplay" scene. It prepares the scene (time runs, gameplay
// music, the avatar's picture on the heads-up display), drives the health and power-up bars, offers pause,
// resume, play again and back to the menu, and runs the game-over flow: the final score from distance tier
// and achievements, the score server, the local save, the avatar on the game-over screen and the screen's
// reveal.
//
// First frame and the tutorial: on a device's first run the track stores "tutorial seen" during its own first
// frame. This controller reads that preference when it wakes, before any first frame of the scene, so the
// floating joystick shows from the start only for players who had seen the tutorial before this run; a first
// run steers with the tutorial's own joysticks, whatever order the first frames come in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/achievements/IAchievementCounter.h"
#include "game/player/ISinglePlayerController.h"
#include "game/powerups/PowerupType.h"
#include "platform/core/Core.h"

namespace sky {
class Camera;
class ContentBundle;
class ModelAsset;
class Image;
class RawImage;
class Text;
class Texture;
}  // namespace sky

namespace skyvane {

class GameOverUI;
class ScoreManager;

class GameplayController : public sky::Behaviour, public ISinglePlayerController, public IAchievementCounter {
 public:
  // ---- heads-up display and scene references ----
  sky::Ref<sky::GameObject> joystick;
  sky::Ref<sky::GameObject> fireButton;
  sky::Ref<sky::GameObject> SpeedPowerUpBarObject;
  sky::Ref<sky::GameObject> MagnetPowerUpBarObject;
  sky::Ref<sky::GameObject> ShieldPowerUpBarObject;
  sky::Ref<sky::GameObject> QuantumPowerUpBarObject;
  sky::Ref<sky::GameObject> AugementorPowerUpBarObject;
  sky::Ref<sky::Image> healthBar;
  sky::Ref<sky::Image> SpeedPowerUpBar;
  sky::Ref<sky::Image> ShieldPowerUpBar;
  sky::Ref<sky::Image> MagnetPowerUpBar;
  sky::Ref<sky::Image> AugementorPowerUp;
  sky::Ref<sky::Text> QuantumPulseText;
  sky::Ref<sky::RawImage> selectedAvatarImage;
  // Where achievement pop-ups appear during the run.
  sky::Ref<sky::Transform> achievementContent;
  sky::Ref<sky::GameObject> overlayCanvas;
  // Renders the avatar model on the game-over screen.
  sky::Ref<sky::Camera> characterCam;
  sky::Ref<sky::Transform> characterParent;
  sky::Ref<GameOverUI> gameOverUI;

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

  // Starts the bar of a picked-up effect (`powerupEffect` is the effect's template object). A kind that has
  // no bar here is logged as out of range and changes nothing.
  void UpdatePowerupBar(sky::GameObject* powerupEffect, float powerupDuration, PowerupType ThePowerUpType) override;
  void RemovePowerUpBar(PowerupType ThePowerUpType) override;
  // Tweens the health bar to value / maxValue over half a second.
  void UpdateHealthBar(float value, float maxValue) override;
  // The game-over flow, ending with the game-over screen shown.
  void ShowGameOverUI() override;
  void IncreaseAchievement() override { ++achievementsUnlockedInSession; }
  void SetCoinsValue(int32_t _coins) { coins = _coins; }
  void SetScoreManager(ScoreManager* _Manager);
  void PauseGame();
  void ResumeGame();
  // Reloads the gameplay scene (build index 1) and starts the music rotation over.
  void PlayAgain();
  // Back to the scene at build index 0, through which a player leaving a run reaches the menu.
  void StartMainMeneScene();
  void PlayClickSFX();
  void GamePlayStarted();

  // The avatar's picture has arrived; anything but a 2D picture clears the image.
  void OnAvatarPicture(std::shared_ptr<sky::Texture> texture);
  // The avatar's bundle (fetched from `bundleUrl`) has arrived after game over: shows its model, named like
  // the address's file name, under characterParent on the "Player" layer, in place of the heads-up display.
  // A bundle without that model shows the built-in rig instead.
  void ShowAvatarAtGameOver(const sky::ContentBundle& bundle, std::string_view bundleUrl);
  // The built-in rig on the game-over screen: the avatar of a player whose own could not be had.
  void ShowFallbackAtGameOver();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  // The final score before the achievement factor: the distance tier and d x tier / 10 for distance `d`,
  // or nothing (both unchanged, and false) below the first threshold.
  static bool DistanceTier(const std::vector<float>& thresholds, float d, float& tier, float& score);

  static constexpr int kMainMenuBuildIndex = 0;
  static constexpr int kGameplayBuildIndex = 1;
  static constexpr const char* kAvatarLayer = "Player";
  static constexpr const char* kFallbackAvatarModel = "models/player/rig";

 private:
  sky::GameObject* BarPanel(PowerupType type) const;
  sky::Image* Bar(PowerupType type) const;
  void RequestAvatarPicture();
  // Hands the run's score and coins to the score server and returns the player's coin balance after them.
  void SendRunToScoreServer(int32_t score, int32_t runCoins);
  void RequestAvatarBundle();
  void ShowModelAtGameOver(const sky::ModelAsset& model);
  void SaveLocally(int32_t runCoins);

  // Read when the scene wakes: whether this device had seen the tutorial before this run.
  bool tutorialSeenBefore_ = false;
  sky::Ref<sky::GameObject> gameOverAvatar_;
};

}  // namespace skyvane
