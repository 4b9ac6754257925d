/*
 * Keeps a run's distance score and coin count and writes them to their labels. Start binds the
 * avatar's movement and registers this object with the gameplay controller. The movement's
 * PlayerHasMoved event then starts a coroutine that turns z travel into Score at a fixed interval.
 * Coins take a separate path: UpdateCoinText adds to the total and passes it on through
 * ReportCoins.
 */
#include "game/run/ScoreManager.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "game/achievements/AchievementReports.h"
#include "game/core/GameController.h"
#include "game/player/PlayerMovement.h"
#include "game/run/GameplayController.h"
#include "platform/ui/Text.h"

namespace skyvane {

void ScoreManager::Start() {
  BindToAvatar();
  _gameplayController = sky::FindObjectOfType<GameplayController>();
  if (GameplayController* controller = _gameplayController.Get()) controller->SetScoreManager(this);
}

void ScoreManager::BindToAvatar() {
  playerTransform = transform();
  playerMovement = GetComponent<PlayerMovement>();
  // A factor of 10 gives 1.0, so 250 units score 250; a factor of 25 gives 2.5 and 625. Changing
  // the factor later has no effect until this runs again.
  scoreIncrementMultiplier = static_cast<float>(scoreIncrementFactor) / 10.0f;
  if (PlayerMovement* movement = playerMovement.Get()) {
    movement->PlayerHasMoved.Add(this, &ScoreManager::StartScoreUpdater);
  } else {
    sky::Log::Warning(fmt::format("'{}' has a score manager but no movement: the distance score will not run",
                                  gameObject()->name()));
  }
}

void ScoreManager::StartScoreUpdater() { StartCoroutine(ScoreRoutine()); }

int64_t ScoreManager::RoundedScore(float score) {
  // NaN and infinity have no integer value, and casting them would be undefined.
  if (!std::isfinite(score)) return 0;
  const double r = std::nearbyint(static_cast<double>(score));
  // Halved because the full maximum rounds up to 2^63 as a double, which no longer fits the cast
  // below.
  constexpr double kMax = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
  return static_cast<int64_t>(std::fmax(-kMax, std::fmin(kMax, r)));
}

double ScoreManager::RunZ() const {
  // The sum survives an origin shift: z 1200 with origin 0 becomes z 200 with origin 1000.
  return static_cast<double>(transform()->position().z) + sky::Engine::Current().worldOrigin().z;
}

sky::Routine ScoreManager::ScoreRoutine() {
  // Distance flown while the tutorial teaches the controls does not count.
  co_await sky::WaitUntil([] {
    GameController* hub = GameController::Current();
    return !hub || !hub->isTutorial;
  });
  // Measured from the world's true origin, in double: the run's distance stays exact however often the world
  // has been moved back towards the origin meanwhile.
  const double z0 = RunZ();
  for (;;) {
    co_await sky::WaitForSeconds(kScoreInterval);
    // Recomputed from the starting point, not accumulated, so rounding errors don't add up over a
    // long run.
    Score = static_cast<float>((RunZ() - z0) * static_cast<double>(scoreIncrementMultiplier));
    const int64_t rounded = RoundedScore(Score);
    if (sky::Text* label = scoreText.Get()) label->set_text(fmt::format("{}", rounded));
    ScoreAddAchievement(rounded);
  }
}

void ScoreManager::ScoreAddAchievement(int64_t rounded) { AchievementReports::Score(scoreReport_, rounded); }

void ScoreManager::UpdateCoinText() {
  coinScore += coinMultiplier;
  std::string text = fmt::format("{}", coinScore);
  if (sky::Text* label = coinText.Get()) {
    label->set_text(text);
    // Read back so that the number parsed is the one the label holds.
    text = label->text();
  }
  int32_t whole = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, whole);
  // A total of 1.5 stops the parse at the point, so the controller isn't told; coinScore still
  // keeps the fraction for the next coin.
  if (ec != std::errc() || ptr != end) {
    sky::Log::Error(fmt::format("Coin count '{}' is not a whole number; the run's coins were not updated", text));
    return;
  }
  ReportCoins(whole);
}

void ScoreManager::ReportCoins(int32_t coins) {
  if (GameplayController* controller = _gameplayController.Get()) controller->SetCoinsValue(coins);
}

void ScoreManager::Fields(sky::FieldVisitor& v) {
  v("scoreText", scoreText);
  v("coinText", coinText);
  v("scoreIncrementFactor", scoreIncrementFactor);
  v("TwoXUI", TwoXUI);
}

}  // namespace skyvane
