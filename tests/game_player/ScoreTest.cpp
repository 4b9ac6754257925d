// The distance score and the coin count of a run.
#include "tests/game_player/PlayerRig.h"

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace skyvane::test {
namespace {

// 12.5 goes down to 12 while 13.5 goes up to 14, so neither truncating nor always rounding halves
// up would pass. The value just under 12.5 shows that only exact halves follow the even rule.
TEST(ScoreRounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    float score;
    int64_t shown;
  } cases[] = {{12.5f, 12}, {13.5f, 14}, {12.4999f, 12}, {-1.5f, -2}, {-0.4f, 0}, {0.5f, 0}, {99999.5f, 100000}};
  for (const auto& c : cases) EXPECT_EQ(ScoreManager::RoundedScore(c.score), c.shown) << c.score;
}

class ScoreTest : public PlayerRig {
 protected:
  sky::Text* Label(const char* name) {
    return sky::GameObject::CreateWithTransform(name, sky::ComponentTypeOf<sky::RectTransform>())
        ->AddComponent<sky::Text>();
  }
};

TEST_F(ScoreTest, TheScoreIsTheDistanceSinceScoringBeganTimesTheFactor) {
  // Both factors run in one test, so each round builds a new rig and must clear away the last one.
  for (int factor : {10, 25}) {
    SCOPED_TRACE(factor);
    RigOptions o;
    o.scoreFactor = factor;
    Build(o);
    // The target of 1e9 is far beyond this run, so the achievement stays active and its progress
    // can be read.
    AchievementsManager* achievements =
        StartAchievements({Counting("score", GameplayType::None, 1e9f, AchievementType::Score)});
    score->scoreText = Label("ScoreText");
    const float z0 = player->transform()->position().z;
    StartRun();
    StepSeconds(1.5);
    // Stopping first lets distance and score be read at rest. At speed, one frame of travel would
    // exceed the 1e-3 tolerance.
    movement->StopPlayer();
    StepSeconds(0.3);
    const float distance = player->transform()->position().z - z0;
    // Without this, a player that never moved would pass with zero on both sides.
    ASSERT_GT(distance, 3.0f);
    // Factor 10 gives one point per unit of distance and 25 gives 2.5, so 4 units score 10.
    EXPECT_NEAR(score->GetScoreValue(), distance * static_cast<float>(factor) / 10.0f, 1e-3f);
    const int64_t shown = ScoreManager::RoundedScore(score->GetScoreValue());
    EXPECT_EQ(score->scoreText->text(), std::to_string(shown));
    EXPECT_FLOAT_EQ(achievements->activeAchievements.at("score")->currentScore, static_cast<float>(shown));
    player->SetActive(false);
    achievements->gameObject()->SetActive(false);
    sky::DestroyImmediate(achievements->gameObject());
    // The flag belongs to the class, not to the destroyed object, so it is cleared before the next
    // round starts its own manager.
    AchievementsManager::isCreated = false;
  }
}

TEST_F(ScoreTest, DistanceFlownDuringTheTutorialDoesNotCount) {
  Build();
  hub->isTutorial = true;
  StartRun();
  StepSeconds(1.0);
  EXPECT_FLOAT_EQ(score->GetScoreValue(), 0.0f);
  hub->isTutorial = false;
  // One frame lets scoring begin before the reference position is read. At speed 10 a frame covers
  // about 0.17, which the 0.25 tolerance below allows for.
  Step();
  const float zAtEnd = player->transform()->position().z;
  StepSeconds(1.0);
  movement->StopPlayer();
  StepSeconds(0.3);
  EXPECT_NEAR(score->GetScoreValue(), player->transform()->position().z - zAtEnd, 0.25f);
  EXPECT_GT(score->GetScoreValue(), 2.0f);
}

TEST_F(ScoreTest, SlidingBackLowersTheScoreBelowZeroAndPauseHoldsIt) {
  Build();
  StartRun();
  StepSeconds(0.2);
  movement->MovePlayerBack(7.0f);
  StepSeconds(0.8);
  EXPECT_LT(score->GetScoreValue(), -2.0f);

  // Frames still run at time scale zero, but the score must not move.
  sky::Time::set_timeScale(0.0f);
  const float held = score->GetScoreValue();
  StepSeconds(1.0);
  EXPECT_FLOAT_EQ(score->GetScoreValue(), held);
  sky::Time::set_timeScale(1.0f);
  StepSeconds(0.5);
  // Shows that the pause held the score, not a player who had already come to rest.
  EXPECT_NE(score->GetScoreValue(), held);
}

TEST_F(ScoreTest, DoubleCoinsCountTwoPerCoinAndTheRunKeepsTheCount) {
  Build();
  score->coinText = Label("CoinText");
  score->UpdateCoinText();
  EXPECT_EQ(score->coinText->text(), "1");
  // Affects only coins counted from here on: 1 + 2 = 3, then 3 + 2 = 5.
  score->coinMultiplier = 2.0f;
  score->UpdateCoinText();
  EXPECT_EQ(score->coinText->text(), "3");
  score->UpdateCoinText();
  EXPECT_EQ(score->coinText->text(), "5");
  EXPECT_EQ(gameplay->coins, 5);

  score->SetCoinMultiplier(0.5f);
  score->UpdateCoinText();
  EXPECT_EQ(score->coinText->text(), "5.5");
  EXPECT_EQ(gameplay->coins, 5) << "a count that is not whole leaves the run's coins as they were";
  EXPECT_TRUE(log.Contains("is not a whole number"));
}

TEST_F(ScoreTest, TheGameOverScoreIsTheDistanceTierTimesTheAchievements) {
  struct Case {
    float distance;
    int achievements;
    float tier, total;
  };
  // The totals follow distance / 10 × tier × achievements: 2999 / 10 × 1 × 3 = 899.7. Tiers begin
  // exactly at 1000, 3000, 5000 and 10000.
  const Case cases[] = {
      {999.0f, 1, 0.0f, 0.0f},       {1000.0f, 1, 1.0f, 100.0f},   {2999.0f, 3, 1.0f, 899.7f},
      {3000.0f, 1, 2.0f, 600.0f},    {5000.0f, 2, 3.0f, 3000.0f},  {10000.0f, 1, 4.0f, 4000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Build();
    // Written directly, with no frame before the game-over call that could recompute it from the
    // player's position.
    score->Score = c.distance;
    gameplay->achievementsUnlockedInSession = c.achievements;
    gameplay->ShowGameOverUI();
    EXPECT_FLOAT_EQ(gameplay->distanceMultiplier, c.tier);
    EXPECT_NEAR(gameplay->totalScore, c.total, 0.01f);
    EXPECT_FLOAT_EQ(gameplay->achievemntMultiplier, static_cast<float>(c.achievements));
    player->SetActive(false);
  }
}

}  // namespace
}  // namespace skyvane::test
