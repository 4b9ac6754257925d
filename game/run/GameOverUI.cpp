/*
 * Plays a run's results as a chain of number tweens, each completion callback starting the next,
 * and ends by growing the buttons. SetData stores the inputs, settles whether there is a record
 * and starts the chain; the later steps read those stored members, so SetData must come first.
 * revealing_ stays true from there until ScaleButtons, and meanwhile Update watches for a press,
 * on which SkipReveal drives the same chain to its end. The counting tweens share this object as
 * their target, which is how one kill or complete call reaches whichever step is running.
 */
#include "game/run/GameOverUI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "game/core/GamePreferences.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/Touchscreen.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/Text.h"

namespace skyvane {

namespace {

// Toward zero, kept inside the range a label can show.
int64_t Whole(float value) {
  // NaN and the infinities have no whole value, and casting them is undefined in C++, so they read
  // as 0.
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  // Half the range is used because the full 64-bit maximum rounds up to 2^63 as a double, one past
  // what the cast can take. The half rounds to 2^62, which fits.
  constexpr double kMax = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
  return static_cast<int64_t>(t < -kMax ? -kMax : (t > kMax ? kMax : t));
}

// Short numbers stay inside the string's own buffer, so counting a label up does not allocate per update.
void Write(sky::Text* label, const char* prefix, float value) {
  if (!label) return;
  char buffer[32];
  // The longest text is 23 characters: a three-character prefix, a sign and 19 digits. format_to_n
  // would stop at 32 in any case, and end.out marks where the text ends, so no terminator is
  // needed.
  const auto end = fmt::format_to_n(buffer, sizeof buffer, "{}{}", prefix, Whole(value));
  label->set_text(std::string(buffer, end.out));
}

}  // namespace

void GameOverUI::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("distaceCoveredText", distaceCoveredText);
  v("distanceMultiplierText", distanceMultiplierText);
  v("achivementsMultiplierText", achivementsMultiplierText);
  v("coinsText", coinsText);
  v("scoreText", scoreText);
  v("mainmenu", mainmenu);
  v("restart", restart);
  v("bestScoreText", bestScoreText);
  v("newRecord", newRecord);
}

void GameOverUI::SetDistanceCovered(float value) { Write(distaceCoveredText.Get(), "", value); }
void GameOverUI::SetDistanceMultiplier(float value) { Write(distanceMultiplierText.Get(), "x1.", value); }
void GameOverUI::SetAchievementMultiplier(float value) { Write(achivementsMultiplierText.Get(), "x", value); }
void GameOverUI::SetTotalCoins(float value) { Write(coinsText.Get(), "", value); }
void GameOverUI::SetScoreText(float value) { Write(scoreText.Get(), "", value); }

float GameOverUI::ShownScore(int32_t distanceCovered, int32_t distanceMultiplier, int32_t achievemntMultiplier) {
  // For a distance of 1000 at tier 3 with 2 achievements: 1000 * 3 / 10 is 300, plus 1000 is 1300,
  // times 2 is 2600. An achievement count of 0 makes the whole score 0.
  const float d = static_cast<float>(distanceCovered);
  const float m = static_cast<float>(distanceMultiplier);
  const float a = static_cast<float>(achievemntMultiplier);
  return (d * m / 10.0f + d) * a;
}

// The steps are chained through completion callbacks. Every tween targets this screen, so a screen destroyed
// halfway (the scene is left) takes its remaining steps with it.
void GameOverUI::SetData(int32_t distanceCovered, int32_t distanceMultiplier, int32_t achievemntMultiplier,
                         int32_t totalCoins) {
  sky::DOKill(this);
  distance_ = distanceCovered;
  tier_ = distanceMultiplier;
  achievements_ = achievemntMultiplier;
  coins_ = totalCoins;
  revealing_ = true;

  // The best is the best final score this screen has shown, so it compares with the number the player sees.
  best_ = sky::PlayerPrefs::GetInt(GamePreferences::BestRunScoreKey, 0);
  const int64_t shown = Whole(ShownScore(distance_, tier_, achievements_));
  // An equal score is no record, and neither is a first run that scores 0, since a missing key
  // reads as 0.
  newRecord_ = shown > best_;
  // Stored before the counting starts, so leaving the screen early still keeps the record. The
  // preference is a 32-bit number, so a larger score is capped at INT32_MAX.
  if (newRecord_) sky::PlayerPrefs::SetInt(GamePreferences::BestRunScoreKey, static_cast<int32_t>(std::min<int64_t>(shown, INT32_MAX)));
  // The badge stays off and the earlier best stays on show until ScaleButtons, so the outcome is
  // not given away while the numbers count.
  if (sky::GameObject* badge = newRecord.Get()) badge->SetActive(false);
  ShowBest(best_);

  sky::DOVirtual::Float(0.0f, static_cast<float>(distance_), kDistanceSeconds,
                        [this](float v) { SetDistanceCovered(v); })
      .SetTarget(sky::TargetOf(this))
      .OnComplete([this] { RevealTierStep(); });
}

void GameOverUI::ShowBest(int64_t best) {
  sky::Text* label = bestScoreText.Get();
  if (!label) return;
  char buffer[48];
  const auto end = fmt::format_to_n(buffer, sizeof buffer, "Best {}", best);
  label->set_text(std::string(buffer, end.out));
}

void GameOverUI::RevealTierStep() {
  sky::Log::Info("Done 1");
  sky::DOVirtual::Float(0.0f, static_cast<float>(tier_), kMultiplierSeconds,
                        [this](float v) { SetDistanceMultiplier(v); })
      .SetTarget(sky::TargetOf(this))
      .OnComplete([this] { RevealAchievementsStep(); });
}

void GameOverUI::RevealAchievementsStep() {
  sky::Log::Info("Done 2");
  sky::DOVirtual::Float(0.0f, static_cast<float>(achievements_), kMultiplierSeconds,
                        [this](float v) { SetAchievementMultiplier(v); })
      .SetTarget(sky::TargetOf(this))
      .OnComplete([this] { RevealCoinsStep(); });
}

void GameOverUI::RevealCoinsStep() {
  sky::Log::Info("Done 3");
  sky::DOVirtual::Float(0.0f, static_cast<float>(coins_), kCoinsSeconds, [this](float v) { SetTotalCoins(v); })
      .SetTarget(sky::TargetOf(this))
      .OnComplete([this] { RevealScoreStep(); });
}

void GameOverUI::RevealScoreStep() {
  sky::Log::Info("Done 4");
  sky::DOVirtual::Float(0.0f, ShownScore(distance_, tier_, achievements_), kScoreSeconds,
                        [this](float v) { SetScoreText(v); })
      .SetTarget(sky::TargetOf(this))
      .OnComplete([this] { ScaleButtons(); });
}

void GameOverUI::ScaleButtons() {
  sky::Log::Info("Done 5");
  sky::Log::Info("Scale Buttons");
  // Clearing this ends the loop in SkipReveal. A press from now on skips nothing, even while the
  // buttons are still growing.
  revealing_ = false;
  // These tweens target the buttons rather than this screen, so SkipReveal has to complete them
  // separately.
  if (sky::Transform* button = mainmenu.Get()) sky::DOScale(button, 1.0f, kButtonsSeconds);
  if (sky::Transform* button = restart.Get()) sky::DOScale(button, 1.0f, kButtonsSeconds);
  if (newRecord_) {
    ShowBest(Whole(ShownScore(distance_, tier_, achievements_)));
    if (sky::GameObject* badge = newRecord.Get()) {
      badge->SetActive(true);
      badge->transform()->set_localScale(sky::Vector3::one() * 0.4f);
      sky::DOScale(badge->transform(), 1.0f, 0.35f).SetEase(sky::Ease::OutBack);
    }
  }
}

void GameOverUI::SkipReveal() {
  if (!revealing_) return;
  // Completing a step starts the next one; six steps at most.
  for (int step = 0; step < 8 && revealing_; ++step) sky::DOComplete(this);
  // The buttons' growth is the last step; it ends where it was going.
  if (sky::Transform* button = mainmenu.Get()) sky::DOComplete(button);
  if (sky::Transform* button = restart.Get()) sky::DOComplete(button);
}

bool GameOverUI::AnyPressThisFrame() {
  sky::InputSystem& input = sky::InputSystem::Main();
  for (sky::InputDevice* device : input.devices()) {
    if (input.IsVirtualDevice(*device)) continue;
    if (auto* k = dynamic_cast<sky::Keyboard*>(device)) {
      if (k->anyKey().wasPressedThisFrame()) return true;
    } else if (auto* m = dynamic_cast<sky::Mouse*>(device)) {
      if (m->leftButton().wasPressedThisFrame()) return true;
    } else if (auto* t = dynamic_cast<sky::Touchscreen*>(device)) {
      if (t->primaryTouch().press->wasPressedThisFrame()) return true;
    } else if (auto* g = dynamic_cast<sky::Gamepad*>(device)) {
      for (const sky::InputControl* b : {&g->buttonSouth(), &g->buttonEast(), &g->buttonWest(), &g->buttonNorth(),
                                         &g->startButton()})
        if (b->wasPressedThisFrame()) return true;
    }
  }
  return false;
}

void GameOverUI::Update() {
  // The flag is tested first, so the devices are walked only while the numbers count.
  if (revealing_ && AnyPressThisFrame()) SkipReveal();
}

// The tween callbacks capture this, so none of them may outlive the object.
void GameOverUI::OnDestroy() { sky::DOKill(this); }

}  // namespace skyvane
