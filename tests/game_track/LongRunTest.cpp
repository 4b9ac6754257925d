// A run of any length: the player flies 200 km down a ring of patches whose lengths floats cannot hold exactly,
// with the world moved back towards the origin as it goes. Far down the corridor the ring lies where it lay in
// the first kilometre, to well within a tenth of a millimetre, and the player's own position never grows.
#include <gtest/gtest.h>

#include <cmath>

#include "game/track/WorldRecentre.h"
#include "tests/game_track/TrackFixture.h"

namespace skyvane::test {
namespace {

class LongRunTest : public TrackTest {
 protected:
  static constexpr int kPatches = 4;

  double RunZ(const std::string& name) { return static_cast<double>(Z(name)) + engine->worldOrigin().z; }

  // How far each patch is off the place the ring's exact arithmetic gives it: whole laps of the ring (the sum of
  // the lengths, in double) from where it lay at `base`.
  double WorstPlacementError(const std::vector<double>& base, double lap) {
    double worst = 0.0;
    for (int i = 0; i < kPatches; ++i) {
      const double moved = RunZ(PatchName("Long", i)) - base[static_cast<size_t>(i)];
      worst = std::max(worst, std::fabs(moved - std::round(moved / lap) * lap));
    }
    return worst;
  }

  // Flies on at `speed` until the player has covered `metres` from the start; the largest |z| the player had.
  float FlyTo(double metres, float speed) {
    float widest = 0.0f;
    auto* body = player->GetComponent<sky::Rigidbody>();
    // Bounded: twice the frames the distance needs at that speed.
    const int most = static_cast<int>(2.0 * metres / (speed * 0.1)) + 100;
    for (int i = 0; i < most && RunZ("Player") < metres; ++i) {
      body->set_velocity({0, 0, speed});
      Step(1, 0.1);
      widest = std::max(widest, std::fabs(player->transform()->position().z));
    }
    return widest;
  }
};

TEST_F(LongRunTest, TwoHundredKilometresDownTheRingEveryPatchIsWhereTheFirstKilometrePutIt) {
  TutorialSeen();
  WriteEnvironment({.name = "Long", .lengths = {37.3f, 41.7f, 29.9f, 53.1f}});
  StartGameplay({"Long"}, R"(, {"type": "WorldRecentre", "Player": {"ref": "player"}})");
  Fly(0.0f);
  double lap = 0.0;
  for (int i = 0; i < kPatches; ++i)
    lap += PatchTrack::PatchLength(FindInactive(PatchName("Long", i))->transform());

  constexpr float kSpeed = 250.0f;
  FlyTo(1000.0, kSpeed);
  std::vector<double> base;
  for (int i = 0; i < kPatches; ++i) base.push_back(RunZ(PatchName("Long", i)));
  const double early = WorstPlacementError(base, lap);

  const float widest = FlyTo(200000.0, kSpeed);
  ASSERT_GE(RunZ("Player"), 200000.0) << "the player got all the way";
  EXPECT_GE(engine->worldShiftCount(), 190) << "the world was moved back all along, a kilometre at a time";
  EXPECT_LT(widest, 1024.0f + 2.0f * kSpeed * 0.1f) << "the player never got far from the origin";
  EXPECT_LT(early, 1e-4);
  EXPECT_LT(WorstPlacementError(base, lap), 1e-4) << "the ring has not crept in 200 km";

  // The ring is still ahead of the player, recycling as it goes.
  const float playerZ = player->transform()->position().z;
  float front = -1e9f;
  for (int i = 0; i < kPatches; ++i) front = std::max(front, Z(PatchName("Long", i)));
  EXPECT_GT(front, playerZ);
  EXPECT_LT(front - playerZ, static_cast<float>(lap) + 1.0f);
}

TEST(WorldRecentreShiftTest, TheWorldMovesByWholeStepsOnlyOncePastTheDistance) {
  struct Case {
    float z, shift;
  } cases[] = {{0.0f, 0.0f}, {1023.9f, 0.0f}, {1024.0f, -1024.0f}, {1500.5f, -1024.0f}, {1536.0f, -1536.0f},
               {-2000.0f, 0.0f}, {NAN, 0.0f}};
  sky::Engine engine;
  auto* recentre = sky::GameObject::Create("Origin")->AddComponent<WorldRecentre>();
  for (const Case& c : cases) EXPECT_EQ(recentre->ShiftFor(c.z), c.shift) << c.z;
}

}  // namespace
}  // namespace skyvane::test
