// The single-player game-over screen. It counts the run's numbers up one after another (distance, distance
// tier, achievement count, coins), then the final score it derives from them, and at last grows the main-menu
// and restart buttons into view.
#pragma once

#include <cstdint>

#include "platform/core/Core.h"

namespace sky {
class Text;
}  // namespace sky

namespace skyvane {

class GameOverUI : public sky::Behaviour {
 public:
  // ---- configured on the screen ----
  sky::Ref<sky::Text> distaceCoveredText;
  sky::Ref<sky::Text> distanceMultiplierText;
  sky::Ref<sky::Text> achivementsMultiplierText;
  sky::Ref<sky::Text> coinsText;
  sky::Ref<sky::Text> scoreText;
  // The two buttons; the screen lays them out hidden at a small scale.
  sky::Ref<sky::Transform> mainmenu;
  sky::Ref<sky::Transform> restart;

  // Starts the reveal. A reveal already running is dropped first.
  void SetData(int32_t distanceCovered, int32_t distanceMultiplier, int32_t achievemntMultiplier, int32_t totalCoins);

  // Each takes the counting value, truncates it toward zero and writes it.
  void SetDistanceCovered(float value);
  void SetDistanceMultiplier(float value);  // "x1." + tier
  void SetAchievementMultiplier(float value);  // "x" + count
  void SetTotalCoins(float value);
  void SetScoreText(float value);

  // The score the screen shows: the distance raised by a tenth per tier, times the achievement count. This
  // is what the labels "x1.<tier>" and "x<count>" promise the player.
  static float ShownScore(int32_t distanceCovered, int32_t distanceMultiplier, int32_t achievemntMultiplier);

  void OnDestroy() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr float kDistanceSeconds = 1.5f;
  static constexpr float kMultiplierSeconds = 0.1f;
  static constexpr float kCoinsSeconds = 0.5f;
  static constexpr float kScoreSeconds = 2.0f;
  static constexpr float kButtonsSeconds = 1.0f;

 private:
  void RevealTierStep();
  void RevealAchievementsStep();
  void RevealCoinsStep();
  void RevealScoreStep();
  void ScaleButtons();

  int32_t distance_ = 0;
  int32_t tier_ = 0;
  int32_t achievements_ = 0;
  int32_t coins_ = 0;
};

}  // namespace skyvane
