// The game-over screen's reveal: the four numbers count up one after another, then the score the labels
// promise, then the buttons grow in; and the drawn joystick on the tutorial's hint cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/run/GameOverUI.h"
#include "game/run/MobileTutorialStep.h"
#include "platform/anim/Animator.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// Runs the game-over reveal and the tutorial's knob frame by frame and reads what a player would
// see: label texts, scales and positions. Both fixtures put their component on an inactive object
// and wire the fields before showing it, so the start-up code finds everything in place. SetData
// then sets off a chain of steps in which one begins when the one before is done, logging lines
// that RevealLines picks out; for the knob, showing the card is enough. Frames are stepped by
// hand, sixty to a second, so counts such as 4 * 60 are seconds.
sky::GameObject* UiObject(const char* name, sky::Transform* parent = nullptr) {
  return sky::GameObject::CreateWithTransform(name, sky::ComponentTypeOf<sky::RectTransform>(), parent);
}

class GameOverScreenTest : public sky::test::EngineTest {
 protected:
  void SetUp() override {
    sky::GameObject* screen = UiObject("GameOver");
    screen->SetActive(false);
    ui = screen->AddComponent<GameOverUI>();
    auto label = [&](const char* name) { return UiObject(name, screen->transform())->AddComponent<sky::Text>(); };
    ui->distaceCoveredText = label("Distance");
    ui->distanceMultiplierText = label("Tier");
    ui->achivementsMultiplierText = label("Achievements");
    ui->coinsText = label("Coins");
    ui->scoreText = label("Score");
    for (auto* button : {&ui->mainmenu, &ui->restart}) {
      sky::Transform* t = UiObject("Button", screen->transform())->transform();
      // Starting at a tenth, the buttons reach full size only if the last step of the reveal runs.
      t->set_localScale({0.1f, 0.1f, 0.1f});
      *button = t;
    }
    screen->SetActive(true);
    Step();
  }

  // The reveal's own log lines, in the order they came.
  std::vector<std::string> RevealLines() const {
    std::vector<std::string> out;
    for (const auto& line : log.lines())
      if (line.text.rfind("Done ", 0) == 0 || line.text == "Scale Buttons") out.push_back(line.text);
    return out;
  }

  GameOverUI* ui = nullptr;
};

TEST_F(GameOverScreenTest, NumbersCountUpInTurnThenTheShownScoreThenTheButtons) {
  ui->SetData(4200, 2, 1, 37);

  // The distance alone counts for a second and a half.
  Step(60);
  EXPECT_TRUE(RevealLines().empty());
  const int midway = std::stoi(ui->distaceCoveredText->text());
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 4200);
  EXPECT_EQ(ui->distanceMultiplierText->text(), "");

  // Then the tier, counting through the lower tiers on its way.
  std::vector<std::string> tiers;
  for (int i = 0; i < 60; ++i) {
    Step();
    const std::string& shown = ui->distanceMultiplierText->text();
    // Sampled each frame but kept only on a change, so the list holds the steps the player sees
    // and not one entry per frame.
    if (!shown.empty() && (tiers.empty() || tiers.back() != shown)) tiers.push_back(shown);
    if (!RevealLines().empty()) {
      EXPECT_EQ(ui->distaceCoveredText->text(), "4200") << "the tier waits for the distance";
    }
  }
  EXPECT_EQ(ui->distaceCoveredText->text(), "4200");
  // A running value from 0 to 2 is cut to a whole tier before it is shown, which gives three
  // labels, each a tenth higher.
  EXPECT_EQ(tiers, (std::vector<std::string>{"x1.0", "x1.1", "x1.2"}));

  Step(4 * 60);
  EXPECT_EQ(RevealLines(), (std::vector<std::string>{"Done 1", "Done 2", "Done 3", "Done 4", "Done 5", "Scale Buttons"}));
  EXPECT_EQ(ui->achivementsMultiplierText->text(), "x1");
  EXPECT_EQ(ui->coinsText->text(), "37");
  EXPECT_EQ(ui->scoreText->text(), "5040");
  for (sky::Transform* button : {ui->mainmenu.Get(), ui->restart.Get()})
    EXPECT_EQ(button->localScale(), sky::Vector3(1, 1, 1));
}

TEST_F(GameOverScreenTest, LabelsTruncateTowardZeroAndTheShownScoreRaisesByATenthPerTier) {
  // Cutting is towards zero, not down: -12.7 shows as -12, where rounding down would give -13. The
  // tier 2.99 is cut to 2 first and so reads x1.2.
  ui->SetDistanceCovered(-12.7f);
  ui->SetDistanceMultiplier(2.99f);
  ui->SetAchievementMultiplier(3.5f);
  ui->SetTotalCoins(0.4f);
  ui->SetScoreText(5039.99f);
  EXPECT_EQ(ui->distaceCoveredText->text(), "-12");
  EXPECT_EQ(ui->distanceMultiplierText->text(), "x1.2");
  EXPECT_EQ(ui->achivementsMultiplierText->text(), "x3");
  EXPECT_EQ(ui->coinsText->text(), "0");
  EXPECT_EQ(ui->scoreText->text(), "5039");

  struct Case {
    int distance, tier, achievements;
    float shown;
  };
  // The distance is multiplied by 1 plus a tenth per tier, then by the achievements: 5000 at tier
  // 3 with 3 gives 5000 x 1.3 x 3 = 19500.
  const Case cases[] = {
      {999, 0, 1, 999.0f},      // below the first tier the distance stands as it is
      {999, 0, 2, 1998.0f},     // ... times the achievements
      {4200, 2, 1, 5040.0f},    // x1.2
      {5000, 3, 3, 19500.0f},   // x1.3, x3
      {12000, 4, 1, 16800.0f},  // x1.4
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GameOverUI::ShownScore(c.distance, c.tier, c.achievements), c.shown) << c.distance;
}

TEST_F(GameOverScreenTest, AScreenDestroyedHalfwayTakesItsRemainingStepsWithIt) {
  ui->SetData(3000, 2, 2, 5);
  while (RevealLines().empty()) Step();  // into the tier step
  sky::Destroy(ui->gameObject());
  // Six seconds would be enough for the rest of the reveal, so a step still alive would have
  // logged its line, and a tween still alive would show in the count below.
  Step(6 * 60);
  EXPECT_EQ(RevealLines(), std::vector<std::string>{"Done 1"});
  EXPECT_EQ(sky::DOTween::TotalActiveTweens(), 0);
}

class TutorialKnobTest : public sky::test::EngineTest {
 protected:
  using Direction = MobileTutorialStep::Direction;

  // A hidden card whose knob was left mid-swing by an earlier card.
  void Build(Direction direction) {
    card = UiObject("Card");
    card->SetActive(false);
    knob = static_cast<sky::RectTransform*>(UiObject("Knob", card->transform())->transform());
    // Off-centre, it tells a direction that starts where the knob lies, as Up does, from one that
    // centres it first.
    knob->set_anchoredPosition({30.0f, 40.0f});
    press = knob->gameObject()->AddComponent<sky::Animator>();
    press->set_enabled(false);
    image = knob->gameObject()->AddComponent<sky::Image>();
    image->set_color({1.0f, 1.0f, 1.0f, 0.3f});
    step = card->AddComponent<MobileTutorialStep>();
    step->joystickButton = knob;
    step->direction = direction;
  }

  sky::GameObject* card = nullptr;
  sky::RectTransform* knob = nullptr;
  sky::Animator* press = nullptr;
  sky::Image* image = nullptr;
  MobileTutorialStep* step = nullptr;
};

TEST_F(TutorialKnobTest, EachCardSwingsItsKnobTheWayItTeachesForAsLongAsItShows) {
  struct Case {
    Direction direction;
    sky::Vector2 from;  // where the swing starts
    sky::Vector2 toward;
  };
  // Up travels from 40 to 68, a way of 28, and keeps x at 30; the other three jump to the middle
  // and travel the full 68.
  const Case cases[] = {
      {Direction::Up, {30, 40}, {30, 68}},
      {Direction::Right, {0, 0}, {68, 0}},
      {Direction::Left, {0, 0}, {-68, 0}},
      {Direction::Down, {0, 0}, {0, -68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    Build(c.direction);
    card->SetActive(true);
    EXPECT_TRUE(press->enabled());
    EXPECT_EQ(knob->anchoredPosition(), c.from);
    // Four whole swings later it is still swinging along its own axis only.
    for (int i = 0; i < 8 * 60 + 20; ++i) {
      Step();
      const sky::Vector2 p = knob->anchoredPosition();
      const float along = (c.toward - c.from).magnitude();
      const float done = (p - c.from).magnitude() / along;
      ASSERT_LE(done, 1.0001f);
      // The cross product of offset and travel is zero while the knob is on its line. For Up, a
      // drift of 0.5 in x would give 0.5 x 28 = 14, far over the limit.
      ASSERT_NEAR((p - c.from).x * (c.toward - c.from).y - (p - c.from).y * (c.toward - c.from).x, 0.0f, 1e-2f);
    }
    EXPECT_TRUE(sky::DOTween::IsTweening(knob));
    sky::DOKill(knob);
    sky::Destroy(card);
    Step();
  }
}

TEST_F(TutorialKnobTest, TheClosingCardsKnobRestsInTheMiddleLitAndStill) {
  Build(Direction::Finish);
  // An endless swing left by an earlier card; unless showing this card stops it, the knob would be
  // off the middle after the 30 frames.
  sky::DOAnchorPosX(knob, 68.0f, 2.0f).SetLoops(-1);
  card->SetActive(true);
  Step(30);
  EXPECT_EQ(knob->anchoredPosition(), sky::Vector2(0, 0));
  EXPECT_FALSE(sky::DOTween::IsTweening(knob));
  EXPECT_EQ(image->color(), sky::Color::white());
  EXPECT_FALSE(press->enabled());
}

}  // namespace
}  // namespace skyvane
