// Whole single-player runs on the headless engine, from loading "Gameplay" to the game-over screen: the
// first run on a device with its tutorial, and pause in the middle of a run.
#include <gtest/gtest.h>

#include "game/core/EventManager.h"
#include "game/core/SaveData.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/OnScreenJoystick.h"
#include "platform/ui/Text.h"
#include "tests/game_run/RunFixture.h"

namespace skyvane::test {
namespace {

using State = ControlsManager::InputStatesEnum;

class SinglePlayerLoopTest : public RunTest {
 protected:
  // The avatar has been dressed and the loading screen has gone: the player can start.
  void ReachPlay() {
    EventManager::InvokeOnGamePlayStarted();
    ASSERT_TRUE(StepUntil([&] { return player->activeSelf(); }, 5.0));
    Step(2);
  }
  sky::Text* Label(const char* name) { return FindAny(name)->GetComponent<sky::Text>(); }
};

TEST_F(SinglePlayerLoopTest, AFirstRunTeachesTheFourDirectionsThenScoresCollectsDiesAndShowsTheGameOverScreen) {
  LoadGameplay();
  ASSERT_NE(tutorial, nullptr);
  EXPECT_TRUE(tutorial->gameObject()->activeSelf()) << "a fresh device starts with the tutorial";
  EXPECT_FALSE(FindAny("Spawner")->activeSelf());
  ReachPlay();
  EXPECT_TRUE(hub->isTutorial);
  EXPECT_TRUE(health->isInvincible);
  EXPECT_FALSE(FindAny("joystick")->activeSelf()) << "the tutorial's own joystick steers";
  EXPECT_TRUE(FindAny("fixedJoystick")->activeSelf());
  EXPECT_FALSE(FindAny("pause")->GetComponent<sky::Button>()->interactable());

  // Each step waits for a push the taught way; a push any other way is turned into nothing.
  struct Lesson {
    State gate;
    sky::Vector2 taught, wrong;
  };
  const Lesson lessons[] = {
      {State::OnlyUp, {0, 1}, {1, 0}},
      {State::OnlyDown, {0, -1}, {0, 1}},
      {State::OnlyLeft, {-1, 0}, {1, 0}},
      {State::OnlyRight, {1, 0}, {0, -1}},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(StepUntil([&] { return tutorial->UICount == i && tutorial->Interacting; }, 6.0));
    Seconds(0.3);
    EXPECT_EQ(controls->InputStates, lessons[i].gate);
    EXPECT_TRUE(FindAny(fmt::format("Card{}", i).c_str())->activeSelf());
    EXPECT_TRUE(FindAny(fmt::format("Lesson{}", i).c_str())->activeSelf());
    const float stoppedAt = Z();
    Push(lessons[i].wrong);
    Seconds(0.5);
    EXPECT_NEAR(Z(), stoppedAt, 0.05f) << "still waiting";
    EXPECT_TRUE(tutorial->Interacting);
    Push(lessons[i].taught);
    EXPECT_FALSE(tutorial->Interacting);
  }
  ASSERT_TRUE(StepUntil([&] { return !hub->isTutorial; }, 6.0)) << "the end of the stretch completes it";
  EXPECT_FALSE(health->isInvincible);
  EXPECT_EQ(controls->InputStates, State::All);
  EXPECT_TRUE(FindAny("Spawner")->activeSelf());
  EXPECT_TRUE(FindAny("joystick")->activeSelf());
  EXPECT_TRUE(FindAny("joystick")->GetComponent<sky::FloatingJoystick>()->enabled());
  EXPECT_FALSE(FindAny("fixedJoystick")->activeSelf());
  EXPECT_TRUE(FindAny("pause")->GetComponent<sky::Button>()->interactable());
  EXPECT_TRUE(FindAny("Card4")->activeSelf()) << "the closing card";
  const float scoringFrom = Z();

  // Normal play: three coins, then two walls that take half the health each.
  ASSERT_TRUE(StepUntil([&] { return !player->activeSelf(); }, 20.0)) << "the run ends at the second wall";
  EXPECT_FALSE(tutorial->gameObject()->activeSelf()) << "gone once its closing card has been";
  EXPECT_TRUE(hub->isGameOver);
  EXPECT_EQ(controller->coins, 3);
  EXPECT_EQ(Label("coinText")->text(), "3");
  // Scoring began at the end of the tutorial: about 100 m to the second wall, 20 points a metre.
  EXPECT_NEAR(score->Score, (200.0f - scoringFrom) * 20.0f, 60.0f);
  EXPECT_FLOAT_EQ(controller->distanceMultiplier, 1.0f);
  EXPECT_NEAR(controller->totalScore, score->Score * 0.1f, 0.01f);
  EXPECT_EQ(log.Count("playerdata/updateuserscore"), 1) << "the score server's address is formed and logged";
  EXPECT_EQ(log.Count("playerdata/addcoins"), 1);
  SaveData* save = hub->_saveDataManager.Get();
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->savedState->coins, 3);
  EXPECT_FLOAT_EQ(save->savedState->score, controller->totalScore);

  sky::GameObject* screen = FindAny("GameOver");
  EXPECT_TRUE(screen->activeSelf());
  Seconds(6);
  EXPECT_EQ(Label("goDistance")->text(), fmt::format("{}", static_cast<int>(score->Score)));
  EXPECT_EQ(Label("goTier")->text(), "x1.1");
  EXPECT_EQ(Label("goAchievements")->text(), "x1");
  EXPECT_EQ(Label("goCoins")->text(), "3");
  const int d = static_cast<int>(score->Score);
  EXPECT_EQ(Label("goScore")->text(), fmt::format("{}", static_cast<int64_t>(GameOverUI::ShownScore(d, 1, 1))));
  EXPECT_EQ(FindAny("goRestart")->transform()->localScale(), sky::Vector3(1, 1, 1));
  // The run itself goes without errors (the scene file's own diagnostics are the loader's business).
  for (const auto& line : log.lines()) {
    if (line.level == sky::LogLevel::Error && line.text.find(".json: ") == std::string::npos) ADD_FAILURE() << line.text;
  }
}

TEST_F(SinglePlayerLoopTest, PauseHoldsTheWholeRunAndResumeCarriesOnFromWhereItStood) {
  TutorialSeen();
  LoadGameplay({.wallDamage = 30.0f});
  ReachPlay();
  Push({0.0f, 0.2f});
  ASSERT_TRUE(movement->HasPlayerStartedMoving());
  ASSERT_TRUE(StepUntil([&] { return health->currentHealth < health->totalHealth; }, 30.0)) << "the first wall";
  controller->UpdatePowerupBar(nullptr, 3.0f, PowerupType::Shield);
  Seconds(0.2);  // the health bar is still easing down, the shield bar has begun to drain, the score counts

  struct Snapshot {
    float z, score, velocity, healthFill, shieldFill;
  };
  auto snap = [&] {
    return Snapshot{Z(), score->Score, movement->Velocity,
                    FindAny("health")->GetComponent<sky::Image>()->fillAmount(),
                    FindAny("shieldBar")->GetComponent<sky::Image>()->fillAmount()};
  };
  const Snapshot before = snap();
  EXPECT_GT(before.healthFill, 0.7f);
  EXPECT_LT(before.shieldFill, 1.0f);
  controller->PauseGame();
  Seconds(3);
  const Snapshot held = snap();
  EXPECT_FLOAT_EQ(held.z, before.z);
  EXPECT_FLOAT_EQ(held.score, before.score);
  EXPECT_FLOAT_EQ(held.healthFill, before.healthFill);
  EXPECT_FLOAT_EQ(held.shieldFill, before.shieldFill);
  EXPECT_TRUE(FindAny("shieldPanel")->activeSelf()) << "its 3 s have not passed in game time";

  controller->ResumeGame();
  Seconds(1);
  const Snapshot after = snap();
  EXPECT_GT(after.z, held.z + 5.0f);
  EXPECT_GT(after.score, held.score);
  EXPECT_NEAR(after.healthFill, 0.7f, 1e-3f);
  EXPECT_LT(after.shieldFill, held.shieldFill);
  Seconds(2);
  EXPECT_FALSE(FindAny("shieldPanel")->activeSelf());
}

}  // namespace
}  // namespace skyvane::test
