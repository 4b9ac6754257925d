// How the moving members move: the pulser's vertical strokes, the blade's two-point strokes, the roaming of
// the Slicker's body and the SpaceCraft's drone, and the Slicker's charge-and-fire loop; and that a pooled
// member restarts its motion when it is handed out again (the SpaceCraft only on its first activation).
#include <gtest/gtest.h>

#include <algorithm>

#include "game/obstacles/Pulsers.h"
#include "game/obstacles/SingleBlade.h"
#include "game/obstacles/Slicker.h"
#include "game/obstacles/SpaceCraft.h"
#include "tests/game_obstacles/ObstacleFixture.h"

namespace skyvane {
namespace {

constexpr double kDt = 1.0 / 64.0;  // a frame length that lands exactly on the tweens' ends

class MovingObstaclesTest : public test::ObstacleTest {
 protected:
  void SetUp() override {
    WriteContactMembers();
    // Each mover has a single instance, so a fetch after a return gives back the same object and
    // its restart can be checked.
    StartTrack({{"Pulser", 1}, {"Blade", 1}, {"Slicker", 1}, {"SpaceCraft", 1}, {"SlickerBullet", 4}});
  }
  // Rounds to the nearest whole frame, so 0.5 s is exactly 32 frames.
  void Run(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5), kDt); }
};

TEST_F(MovingObstaclesTest, PulserStrokesUpAndDownWithEasingAndRestartsFromTheBottomWhenHandedOutAgain) {
  auto* pulser = Fetch<Pulsers>("Pulser", {0, 1, 20});
  ASSERT_NE(pulser, nullptr);
  sky::Transform* part = pulser->pulserObject->transform();
  EXPECT_FLOAT_EQ(part->position().y, 0.0f) << "isMiddle starts at the bottom height";
  // A quarter of the 0.5 s stroke. In-out quad gives 2 x 0.25 x 0.25 = 0.125 of the way, which is
  // 0.5 of the 4 unit height.
  Run(0.125);
  EXPECT_NEAR(part->position().y, 0.5f, 1e-3f) << "in-out quad: an eighth of the way at a quarter of the stroke";
  Run(0.375);
  EXPECT_NEAR(part->position().y, 4.0f, 1e-3f);
  Run(0.5);
  EXPECT_NEAR(part->position().y, 0.0f, 1e-3f) << "and back down";
  Run(0.5);
  EXPECT_NEAR(part->position().y, 4.0f, 1e-3f);
  EXPECT_FLOAT_EQ(part->position().x, 0.0f);
  EXPECT_FLOAT_EQ(part->position().z, 20.0f);

  // Stops the pulser in the middle of its way down, at height 2. That value is neither end of the
  // stroke, so both a pulser that keeps moving in the pool and one that resumes instead of
  // restarting would be noticed.
  Run(0.25);
  Return(pulser);
  Run(0.5);
  EXPECT_NEAR(part->position().y, 2.0f, 1e-3f) << "a pulser waiting in the pool does not move";
  ASSERT_EQ(Fetch<Pulsers>("Pulser", {0, 1, 40}), pulser);
  EXPECT_FLOAT_EQ(part->position().y, 0.0f);
  Run(0.5);
  EXPECT_NEAR(part->position().y, 4.0f, 1e-3f);
}

TEST_F(MovingObstaclesTest, BladeSwingsBetweenItsTwoPointsAndStartsAtTheFirstOnEachActivation) {
  auto* blade = Fetch<SingleBlade>("Blade", {0, 1, 20});
  ASSERT_NE(blade, nullptr);
  sky::Transform* saw = blade->transform();
  EXPECT_EQ(saw->position(), sky::Vector3(0, 1, 20));
  // Three strokes of 0.5 s each: up to 3, back to 1 and up again.
  for (float y : {3.0f, 1.0f, 3.0f}) {
    Run(0.5);
    EXPECT_NEAR(saw->position().y, y, 1e-3f);
  }
  // The blade is returned halfway through a stroke, so starting at the first point again cannot be
  // a coincidence.
  Run(0.25);
  Return(blade);
  ASSERT_EQ(Fetch<SingleBlade>("Blade", {0, 1, 50}), blade);
  // The stroke's points go with the new placement, so the blade starts at z 50 and not where it
  // ran before.
  EXPECT_EQ(saw->position(), sky::Vector3(0, 1, 50));
  Run(0.5);
  EXPECT_NEAR(saw->position().y, 3.0f, 1e-3f);
}

// The points a roaming body arrives at, in order, over `seconds`.
std::vector<int> Arrivals(test::ObstacleTest& t, const sky::Transform* body,
                          const std::vector<sky::Ref<sky::Transform>>& points, double seconds,
                          const std::function<void(double)>& run) {
  std::vector<int> visits;
  for (double elapsed = 0; elapsed < seconds; elapsed += kDt) {
    run(kDt);
    for (size_t i = 0; i < points.size(); ++i) {
      // An arrival is seen only if a frame ends on the point, which works because a 0.25 s leg is
      // exactly 16 frames. A point is recorded once however long the body rests there, so staying
      // put lowers the number of visits.
      if ((body->localPosition() - points[i]->localPosition()).magnitude() < 1e-4f &&
          (visits.empty() || visits.back() != static_cast<int>(i)))
        visits.push_back(static_cast<int>(i));
    }
  }
  return visits;
}

TEST_F(MovingObstaclesTest, RoamingBodiesNeverStayAtAPointAndTheSpaceCraftRoamsOnlyOnItsFirstActivation) {
  auto* slicker = Fetch<Slicker>("Slicker");
  auto* craft = Fetch<SpaceCraft>("SpaceCraft");
  ASSERT_TRUE(slicker && craft);
  auto run = [this](double s) { Run(s); };
  // The bodies are watched one after the other for 3 s each. Every step moves the whole game, so
  // the drone has already been roaming for 3 s when its turn comes.
  for (auto [body, points] : {std::pair{slicker->mainObject.Get(), slicker->movePositions},
                              std::pair{craft->Drone.Get(), craft->movePositions}}) {
    std::vector<int> visits = Arrivals(*this, body, points, 3.0, run);
    // 3 s hold twelve legs, so nine leaves some slack while still ruling out long rests.
    EXPECT_GE(visits.size(), 9u) << "a leg takes 0.25 s and the body leaves as soon as it arrives";
    EXPECT_EQ(std::adjacent_find(visits.begin(), visits.end()), visits.end());
    std::vector<int> distinct(visits);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), points.size()) << "every point is visited";
  }
  EXPECT_NE(slicker->_currPosIndex, slicker->_prevIndex);

  Return(craft);
  ASSERT_EQ(Fetch<SpaceCraft>("SpaceCraft"), craft);
  // Read after the second activation, so the comparison covers only what that activation does.
  const sky::Vector3 parked = craft->Drone->localPosition();
  Run(1.0);
  EXPECT_EQ(craft->Drone->localPosition(), parked) << "later activations leave the drone where it stopped";

  Return(slicker);
  ASSERT_EQ(Fetch<Slicker>("Slicker"), slicker);
  // 1 s holds four legs, and three arrivals are enough to show that the roaming restarted.
  EXPECT_GE(Arrivals(*this, slicker->mainObject.Get(), slicker->movePositions, 1.0, run).size(), 3u)
      << "the Slicker starts roaming again on every activation";
}

TEST_F(MovingObstaclesTest, SlickerChargesForAShortMomentThenFiresFromItsMuzzleEveryOneToOneAndAHalfSeconds) {
  auto* slicker = Fetch<Slicker>("Slicker", {0, 1, 20});
  sky::GameObject* charge = slicker->bulletChargeObject.Get();
  std::vector<double> shots, charges;
  size_t fired = 0;
  bool charging = false;
  double now = 0;
  for (; now < 10.0; now += kDt) {
    Step(1, kDt);
    // Only the change from hidden to shown is recorded, so a charge that stays visible for many
    // frames counts once.
    if (charge->activeSelf() && !charging) charges.push_back(now);
    charging = charge->activeSelf();
    auto live = ActiveFromPool("SlickerBullet");
    // Nothing stops the bullets here, so the live count only grows, and each rise is a shot.
    if (live.size() > fired) {
      shots.push_back(now);
      for (size_t i = fired; i < live.size(); ++i) {
        EXPECT_EQ(live[i]->transform()->parent(), nullptr) << "a flying bullet leaves the pool container";
      }
      fired = live.size();
      EXPECT_FALSE(charging) << "the charge is hidden when the bullet goes";
    }
    // The pool starts with four bullets, so reaching six live ones also requires it to supply more
    // than that.
    if (fired == 6) break;
  }
  ASSERT_EQ(shots.size(), 6u);
  ASSERT_EQ(charges.size(), 6u);
  EXPECT_GE(shots[0], 0.8 - 2 * kDt);
  for (size_t i = 0; i < shots.size(); ++i) {
    // Each shot is paired with the charge of the same index, which must have appeared 0.3 s
    // earlier. Two frames of slack cover the times being sampled once per frame.
    EXPECT_NEAR(shots[i] - charges[i], 0.3, 2 * kDt) << "shot " << i;
    if (i > 0) {
      EXPECT_GE(shots[i] - shots[i - 1], 0.8 - 2 * kDt) << "never faster than every 0.8 s";
      EXPECT_LE(shots[i] - shots[i - 1], 1.6 + 2 * kDt);
    }
  }
  // The bullets left the muzzle turned round towards the player (-z) and keep speeding up that way.
  sky::GameObject* first = ActiveFromPool("SlickerBullet").front();
  const float z0 = first->transform()->position().z;
  Step(4, kDt);
  EXPECT_LT(first->transform()->position().z, z0);
  // An unchanged x shows that the bullet flies straight along the track and does not drift
  // sideways from the muzzle.
  EXPECT_NEAR(first->transform()->position().x, slicker->bulletSpawnLocation->position().x, 1e-3f);
}

}  // namespace
}  // namespace skyvane
