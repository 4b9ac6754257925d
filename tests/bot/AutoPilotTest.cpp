// The pilot flying the real avatar down a closed corridor: it must thread rows of obstacle walls and a
// sweeping blade without a touch, and go out of its way for coins, all through the gamepad stick. Each case
// is checked against the same track flown with the stick left alone, so the track really is in the way.
#include "tests/bot/BotTrack.h"

#include "game/obstacles/SingleBlade.h"

namespace skyvane::test {
namespace {

class AutoPilotTest : public BotTrack {
 protected:
  // Rows that leave one lane open, walls that leave only the top or the bottom, and a quick zig-zag.
  void WallsTrack() {
    LaneRow(15.0f, 2);
    LaneRow(27.0f, 0);
    LaneRow(39.0f, 1);
    Wall(51.0f, {-kCorridorHalfWidth, 0.0f}, {kCorridorHalfWidth, 1.5f});
    Wall(63.0f, {-kCorridorHalfWidth, 1.1f}, {kCorridorHalfWidth, kCeiling});
    LaneRow(75.0f, 2);
    LaneRow(85.0f, 0);
  }
  // A blade as tall as the lower half of the corridor, swinging from wall to wall and back. At 26.5 m it
  // crosses the middle lane just as an avatar flying straight on gets there.
  void BladeAcross(float z) {
    sky::GameObject* left = sky::GameObject::Create("BladeLeft");
    left->transform()->set_position({-1.1f, 0.55f, z});
    sky::GameObject* right = sky::GameObject::Create("BladeRight");
    right->transform()->set_position({1.1f, 0.55f, z});
    sky::GameObject* saw = Trigger("Saw", "Obstacles", {-1.1f, 0.55f, z}, {0.6f, 1.1f, 0.4f});
    saw->SetActive(false);
    auto* blade = saw->AddComponent<SingleBlade>();
    blade->damageValue = 10.0f;
    blade->movePoints = {left->transform(), right->transform()};
    blade->moveTime = 0.7f;
    saw->SetActive(true);
  }
};

struct FlightCase {
  const char* name;
  bool gravity;
  float velocity;
};

class PilotThroughWalls : public AutoPilotTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(PilotThroughWalls, FliesPastEveryRowUntouched) {
  const FlightCase& c = GetParam();
  BuildCorridor({.velocity = c.velocity, .gravity = c.gravity});
  WallsTrack();
  bot::AutoPilot& pilot = StartWithPilot();
  Seconds(100.0 / c.velocity + 1.5);

  EXPECT_GT(Z(), 92.0f) << "the avatar got stuck";
  EXPECT_FLOAT_EQ(health->currentHealth, health->totalHealth) << "the pilot flew into a wall";
  EXPECT_GT(pilot.lastPlan().horizonSeconds, 0.0f);
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

TEST_P(PilotThroughWalls, TheSameTrackHurtsWithTheStickLeftAlone) {
  const FlightCase& c = GetParam();
  BuildCorridor({.velocity = c.velocity, .gravity = c.gravity});
  WallsTrack();
  StartWithoutPilot();
  Seconds(100.0 / c.velocity + 1.5);
  EXPECT_LT(health->currentHealth, health->totalHealth);
}

INSTANTIATE_TEST_SUITE_P(Flights, PilotThroughWalls,
                         ::testing::Values(FlightCase{"Floating", false, 10.0f}, FlightCase{"UnderGravity", true, 10.0f},
                                           FlightCase{"Fast", false, 16.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoPilotTest, GetsPastABladeSweepingAcrossTheLanes) {
  BuildCorridor({});
  BladeAcross(26.5f);
  StartWithPilot();
  Seconds(4.5);
  ASSERT_GT(Z(), 35.0f);
  EXPECT_FLOAT_EQ(health->currentHealth, health->totalHealth);
}

TEST_F(AutoPilotTest, TheSweepingBladeHitsTheAvatarLeftAlone) {
  BuildCorridor({});
  BladeAcross(26.5f);
  StartWithoutPilot();
  Seconds(4.5);
  EXPECT_LT(health->currentHealth, health->totalHealth);
}

TEST_F(AutoPilotTest, TakesCoinsFromASideLaneWhenTheWayIsClear) {
  BuildCorridor({});
  for (int i = 0; i < 10; ++i) Coin({kLanes[2], kStartHeight + 0.4f, 12.0f + 2.0f * static_cast<float>(i)});
  StartWithPilot();
  Seconds(4.0);
  ASSERT_GT(Z(), 32.0f);
  EXPECT_GE(score->GetCoinsValue(), 8.0f) << "the pilot should fly through the line of coins";
}

TEST_F(AutoPilotTest, LeavesCoinsAloneWhenTakingThemMeansAHit) {
  BuildCorridor({});
  // Coins just behind a wall across their lane: reaching them in time means flying into the wall.
  Wall(20.0f, {kLanes[2] - 0.6f, 0.0f}, {kCorridorHalfWidth, kCeiling});
  for (int i = 0; i < 3; ++i) Coin({kLanes[2], kStartHeight, 20.8f + 0.4f * static_cast<float>(i)});
  StartWithPilot();
  Seconds(3.0);
  ASSERT_GT(Z(), 25.0f);
  EXPECT_FLOAT_EQ(health->currentHealth, health->totalHealth);
}

}  // namespace
}  // namespace skyvane::test
