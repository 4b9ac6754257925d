// The single-player game-over screen. It counts the run's numbers up one after another (distance, distance
// tier, achievement count, coins), then the final score it derives from them, and at last grows the main-menu
// and restart buttons to full size. The buttons work from the moment the screen shows, and any press while
// the numbers count (a key, a click, a tap, a pad button) shows them all at once. Beside the score it keeps the
// best one this device has seen and marks a new record when the count is done.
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
  // May be absent: "Best" and the best score so far, and the badge shown for a new record.
  sky::Ref<sky::Text> bestScoreText;
  sky::Ref<sky::GameObject> newRecord;

  // Starts the reveal. A reveal already running is dropped first.
  void SetData(int32_t distanceCovered, int32_t distanceMultiplier, int32_t achievemntMultiplier, int32_t totalCoins);

  // Each takes the counting value, truncates it toward zero and writes it.
  void SetDistanceCovered(float value);
  void SetDistanceMultiplier(float value);  // "x1." + tier
  void SetAchievementMultiplier(float value);  // "x" + count
  void SetTotalCoins(float value);
  void SetScoreText(float value);

  // Ends the count-up at once: every number at its end, the buttons at full size, a record marked.
  void SkipReveal();
  bool revealing() const { return revealing_; }
  // This run's final score beat the best one stored before it.
  bool isNewRecord() const { return newRecord_; }

  // The score the screen shows: the distance raised by a tenth per tier, times the achievement count. This
  // is what the labels "x1.<tier>" and "x<count>" promise the player.
  static float ShownScore(int32_t distanceCovered, int32_t distanceMultiplier, int32_t achievemntMultiplier);

  void Update() override;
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
  void ShowBest(int64_t best);
  static bool AnyPressThisFrame();

  int32_t distance_ = 0;
  int32_t tier_ = 0;
  int32_t achievements_ = 0;
  int32_t coins_ = 0;
  int64_t best_ = 0;
  bool revealing_ = false;
  bool newRecord_ = false;
};

}  // namespace skyvane
