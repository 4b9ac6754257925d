// The transform view on the copies that follow another player's object: where a copy is shown between two
// samples, before the first, and after the last (running on with the last velocity, for a short while only);
// samples that come late or twice; and the owner's own samples, whose velocity the copies run on with.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/realtime/NetworkTransformView.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Realtime.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

using Snapshot = NetworkTransformView::Snapshot;

Snapshot At(double time, Vector3 position, Vector3 velocity = {}, Quaternion rotation = Quaternion::identity()) {
  Snapshot s;
  s.time = time;
  s.position = position;
  s.velocity = velocity;
  s.rotation = rotation;
  return s;
}

class TransformViewTest : public test::EngineTest {
 protected:
  NetworkTransformView* Follower(bool mine = false) {
    GameObject* go = GameObject::Create("Racer");
    auto* view = go->AddComponent<NetworkView>();
    view->isMine = mine;
    auto* tv = go->AddComponent<NetworkTransformView>();
    tv->maxExtrapolation = 0.25f;
    return tv;
  }
};

TEST_F(TransformViewTest, ACopyIsShownBetweenSamplesAndRunsOnBrieflyPastTheLast) {
  NetworkTransformView* tv = Follower();
  // Two samples 50 ms apart, moving 1 m along z; the later one says it moves on at 20 m/s.
  tv->AddSnapshot(At(10.00, {0, 0, 100}));
  tv->AddSnapshot(At(10.05, {0, 0, 101}, {0, 0, 20}));
  const struct {
    double time;
    float z;
    const char* what;
  } cases[] = {
      {9.90, 100.0f, "before the first sample: held at the first"},
      {10.00, 100.0f, "at the first sample"},
      {10.025, 100.5f, "halfway between the two"},
      {10.05, 101.0f, "at the last sample"},
      {10.15, 103.0f, "0.1 s past the last: on at its velocity"},
      {10.30, 106.0f, "exactly at the longest run-on"},
      {11.00, 106.0f, "long past the last: stops where the run-on ends"},
  };
  for (const auto& c : cases) {
    Vector3 position;
    Quaternion rotation;
    ASSERT_TRUE(tv->Evaluate(c.time, position, rotation)) << c.what;
    EXPECT_NEAR(position.z, c.z, 1e-3f) << c.what;
    EXPECT_NEAR(position.x, 0.0f, 1e-6f) << c.what;
  }
}

TEST_F(TransformViewTest, RotationTurnsSmoothlyBetweenSamples) {
  NetworkTransformView* tv = Follower();
  tv->AddSnapshot(At(1.0, {}, {}, Quaternion::identity()));
  tv->AddSnapshot(At(1.1, {}, {}, Quaternion::Euler(0, 90, 0)));
  Vector3 position;
  Quaternion rotation;
  ASSERT_TRUE(tv->Evaluate(1.05, position, rotation));
  EXPECT_NEAR(rotation.eulerAngles().y, 45.0f, 0.1f);
}

TEST_F(TransformViewTest, LateRepeatedAndOverflowingSamplesKeepTheNewestInOrder) {
  NetworkTransformView* tv = Follower();
  Vector3 position;
  Quaternion rotation;
  EXPECT_FALSE(tv->Evaluate(1.0, position, rotation)) << "nothing to show before any sample";

  tv->AddSnapshot(At(2.0, {0, 0, 2}));
  tv->AddSnapshot(At(1.0, {0, 0, 99}));  // came late: older than what is there
  tv->AddSnapshot(At(2.0, {0, 0, 99}));  // the same moment twice
  EXPECT_EQ(tv->snapshotCount(), 1u);
  ASSERT_TRUE(tv->Evaluate(2.0, position, rotation));
  EXPECT_FLOAT_EQ(position.z, 2.0f);

  // More samples than the buffer holds: the oldest go, the blend still uses neighbours.
  for (int i = 1; i <= 40; ++i) tv->AddSnapshot(At(2.0 + i * 0.05, {0, 0, 2.0f + i}));
  EXPECT_EQ(tv->snapshotCount(), 16u);
  ASSERT_TRUE(tv->Evaluate(2.0 + 30.5 * 0.05, position, rotation));
  EXPECT_NEAR(position.z, 32.5f, 1e-3f);
  // Before the oldest kept sample (number 25): held there.
  ASSERT_TRUE(tv->Evaluate(2.0, position, rotation));
  EXPECT_NEAR(position.z, 27.0f, 1e-3f);
}

TEST_F(TransformViewTest, TheOwnersSamplesCarryItsVelocityOnTheDevicesOwnClockEvenWhenFramesComeUnevenly) {
  NetworkTransformView* tv = Follower(/*mine=*/true);
  tv->transform()->set_position({0, 1, 10});
  const Snapshot first = tv->Sample(5.0, 100.0);
  EXPECT_EQ(first.velocity, Vector3::zero()) << "nothing to compare the first sample with";
  tv->transform()->set_position({0.5f, 1, 11});
  const Snapshot second = tv->Sample(5.05, 100.05);
  EXPECT_NEAR(second.velocity.x, 10.0f, 1e-3f);
  EXPECT_NEAR(second.velocity.z, 20.0f, 1e-3f);
  EXPECT_NEAR(second.velocity.y, 0.0f, 1e-3f);
  // Flying on at 20 m/s along z, sampled every 50 ms.
  float z = 11;
  double local = 100.05;
  for (int i = 0; i < 4; ++i) {
    z += 1.0f;
    local += 0.05;
    tv->transform()->set_position({0.5f, 1, z});
    tv->Sample(5.05 + (local - 100.05), local);
  }
  // The network clock stepped back 48 ms between two samples (a better offset came in): still 20 m/s.
  z += 1.0f;
  local += 0.05;
  tv->transform()->set_position({0.5f, 1, z});
  const Snapshot stepped = tv->Sample(5.052 + (local - 100.05) - 0.05, local);
  EXPECT_NEAR(stepped.velocity.z, 20.0f, 0.01f);
  // A late frame sends again 2 ms after the last sample, and a whole 20 ms physics step landed in between
  // (0.4 m): the speed stays near 20 m/s, not the 200 m/s those 2 ms alone would say.
  z += 0.4f;
  local += 0.002;
  tv->transform()->set_position({0.5f, 1, z});
  const Snapshot burst = tv->Sample(5.3, local);
  EXPECT_NEAR(burst.velocity.z, 20.0f, 4.0f);
}

TEST_F(TransformViewTest, ALeadShowsTheCopyAheadAlongItsVelocity) {
  NetworkTransformView* tv = Follower();
  tv->interpolationBackTime = 0.1f;
  tv->leadTime = 0.1f;
  const double now = Realtime::Time();
  // Moving at 20 m/s along z: replayed 0.1 s back it is at 98, and shown 2 m further on, where its owner is.
  tv->AddSnapshot(At(now - 0.2, {0, 0, 96}, {0, 0, 20}));
  tv->AddSnapshot(At(now, {0, 0, 100}, {0, 0, 20}));
  Step(1, 1e-6);
  EXPECT_NEAR(tv->transform()->position().z, 100.0f, 0.05f);
}

TEST_F(TransformViewTest, OnlyCopiesFollowTheSamplesTheOwnerKeepsItsOwnPlace) {
  NetworkTransformView* copy = Follower(/*mine=*/false);
  NetworkTransformView* owned = Follower(/*mine=*/true);
  owned->transform()->set_position({0, 0, 5});
  const double now = Realtime::Time();
  for (NetworkTransformView* tv : {copy, owned}) {
    tv->AddSnapshot(At(now - 1.0, {0, 0, 40}));
    tv->AddSnapshot(At(now + 1.0, {0, 0, 40}));
  }
  Step();
  EXPECT_NEAR(copy->transform()->position().z, 40.0f, 1e-3f);
  EXPECT_NEAR(owned->transform()->position().z, 5.0f, 1e-3f);
}

}  // namespace
}  // namespace sky
