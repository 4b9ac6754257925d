// The scene's camera followers and the follow-camera rig with its shake impulses.
#include <gtest/gtest.h>

#include "game/player/CameraFollow.h"
#include "game/player/MyCameraFollow.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/camera/CameraImpulseSystem.h"
#include "platform/camera/FollowCamera.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {
namespace {

using Mode = CameraFollow::UpdateIn;

// The helpers only create objects. Tests finish setting the component fields before the first
// Step, so no frame runs with half the settings.
class CamerasTest : public sky::test::EngineTest {
 protected:
  sky::Transform* Target(sky::Vector3 at) {
    sky::GameObject* go = sky::GameObject::Create("Target");
    go->transform()->set_position(at);
    return go->transform();
  }
  // The follower is created at the origin, which the tests use as the known start of its movement.
  CameraFollow* Follower(Mode mode, sky::Transform* target) {
    auto* f = sky::GameObject::Create("Follower")->AddComponent<CameraFollow>();
    f->updateIn = mode;
    f->player = target;
    f->SmoothTime = 0.3f;
    return f;
  }
};

// The target is well away from the origin, so a follower that ignored the switch would have moved
// visibly within 30 frames.
TEST_F(CamerasTest, CameraFollowOffDoesNothingInAnyMode) {
  for (Mode mode : {Mode::Update, Mode::FixedUpdate, Mode::LateUpdate}) {
    CameraFollow* f = Follower(mode, Target({4.0f, 2.0f, 30.0f}));
    f->Follow = false;
    Step(30);
    EXPECT_FLOAT_EQ(f->transform()->position().sqrMagnitude(), 0.0f) << static_cast<int>(mode);
  }
}

// The plain follower's goal is the target plus its offset: (4, 2, 30) + (0, 1, -5) = (4, 3, 25).
// The others keep the default offset, and their z goal of 30 relies on that being zero along z.
TEST_F(CamerasTest, CameraFollowSmoothsTowardsTheOffsetTargetAndCanPinXOrTrackZ) {
  sky::Transform* target = Target({4.0f, 2.0f, 30.0f});
  CameraFollow* plain = Follower(Mode::LateUpdate, target);
  plain->Offset = {0.0f, 1.0f, -5.0f};
  CameraFollow* locked = Follower(Mode::LateUpdate, target);
  locked->LockXAxis = true;
  CameraFollow* exactZ = Follower(Mode::FixedUpdate, target);
  exactZ->NoSmoothOnZaxis = true;
  CameraFollow* everyFrame = Follower(Mode::Update, target);
  everyFrame->NoSmoothOnZaxis = true;  // the every-frame mode smooths z regardless

  // Three frames are 0.05 s against a smooth time of 0.3 s, enough to start moving but far too
  // short to arrive.
  Step(3);
  EXPECT_GT(plain->transform()->position().z, 0.5f);
  EXPECT_LT(plain->transform()->position().z, 24.0f) << "smoothed, not snapped";
  // In the fixed-step mode NoSmoothOnZaxis copies z outright while x is still smoothed.
  EXPECT_FLOAT_EQ(exactZ->transform()->position().z, 30.0f);
  EXPECT_LT(exactZ->transform()->position().x, 4.0f);
  EXPECT_LT(everyFrame->transform()->position().z, 29.0f);
  // Three more seconds are ten smooth times, so what remains of the distance falls within the
  // tolerance.
  Step(180);
  EXPECT_NEAR(plain->transform()->position().x, 4.0f, 1e-2f);
  EXPECT_NEAR(plain->transform()->position().y, 3.0f, 1e-2f);
  EXPECT_NEAR(plain->transform()->position().z, 25.0f, 1e-2f);
  // With x locked the follower stays at its starting 0 although the target is at 4.
  EXPECT_FLOAT_EQ(locked->transform()->position().x, 0.0f);
  EXPECT_NEAR(locked->transform()->position().z, 30.0f, 1e-2f);
}

// The goal is (1, 2, 40) + (0, 1, -3) = (1, 3, 37). The offset is applied along world axes: turned
// with the player's 90 degree yaw it would give (-2, 3, 40) instead.
TEST_F(CamerasTest, MyCameraFollowSnapsWhenItsStepReachesTheGoalAndFindsThePlayerByTag) {
  sky::GameObject* player = sky::GameObject::Create("Avatar");
  player->set_tag("Player");
  player->transform()->set_position({1.0f, 2.0f, 40.0f});
  player->transform()->set_rotation(sky::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  auto* f = sky::GameObject::Create("Cam")->AddComponent<MyCameraFollow>();
  f->updateIn = MyCameraFollow::UpdateIn::Update;
  f->Offset = {0.0f, 1.0f, -3.0f};
  f->CameraFollowSpeed = 60.0f;  // x 1/60 s = 1: one update reaches the goal
  Step();
  // No target was assigned, so the first frame has to find it through the tag.
  EXPECT_EQ(f->Target.Get(), player->transform());
  Step();
  const sky::Vector3 p = f->transform()->position();
  EXPECT_NEAR(p.x, 1.0f, 1e-4f);
  EXPECT_NEAR(p.y, 3.0f, 1e-4f);
  EXPECT_NEAR(p.z, 37.0f, 1e-4f);
  Step(120);
  // A yaw of 90 degrees points the target's forward along +x, hence the comparison with right.
  EXPECT_GT(sky::Vector3::Dot(f->transform()->forward(), sky::Vector3::right()), 0.99f)
      << "it turns to look where the target looks";
}

TEST_F(CamerasTest, AConfinedRigStaysInItsBoxShakeIncludedAndLeansTowardTheCentreLine) {
  // A corridor camera: it takes 60 % of the avatar's sideways move and never leaves the corridor's inside.
  sky::Transform* target = Target({0.0f, 1.0f, 0.0f});
  auto* rig = sky::GameObject::Create("Rig")->AddComponent<sky::FollowCamera>();
  rig->Follow = target;
  rig->followOffset = {0.0f, 1.0f, -3.5f};
  // Without damping the rig arrives in a single Step, so each case can be checked exactly.
  rig->damping = {0.0f, 0.0f, 0.0f};
  rig->followScale = {0.6f, 1.0f, 1.0f};
  rig->confine = true;
  // The z limits are far beyond the positions used, leaving only x and y confined.
  rig->confineMin = {-1.2f, 0.5f, -1e6f};
  rig->confineMax = {1.2f, 2.6f, 1e6f};
  struct Case {
    sky::Vector3 avatar, camera;
  };
  // The camera is the avatar scaled per axis, plus the offset, then clamped. In the second case x
  // is 1.4 * 0.6 = 0.84 and y is 3 + 1 = 4, cut to 2.6; in the third x is -1.8, cut to -1.2, and y
  // is 0, raised to 0.5.
  const Case cases[] = {
      {{1.0f, 1.0f, 10.0f}, {0.6f, 2.0f, 6.5f}},     // leans toward the middle
      {{1.4f, 3.0f, 20.0f}, {0.84f, 2.6f, 16.5f}},   // up at the ceiling: held below it
      {{-3.0f, -1.0f, 30.0f}, {-1.2f, 0.5f, 26.5f}}, // beyond the walls: held inside
  };
  for (const Case& c : cases) {
    target->set_position(c.avatar);
    Step();
    const sky::Vector3 p = rig->transform()->position();
    EXPECT_NEAR(p.x, c.camera.x, 1e-4f);
    EXPECT_NEAR(p.y, c.camera.y, 1e-4f);
    EXPECT_NEAR(p.z, c.camera.z, 1e-4f);
  }
  auto* source = sky::GameObject::Create("Shaker")->AddComponent<sky::CameraImpulseSource>();
  // The last case left the rig in the lower left corner of its box and the impulse pushes further
  // out, so this holds only if the clamp is applied after the shake.
  source->GenerateImpulse({-3.0f, -3.0f, 0.0f});
  for (int i = 0; i < 20; ++i) {
    Step();
    const sky::Vector3 p = rig->transform()->position();
    ASSERT_GE(p.x, -1.2f);
    ASSERT_GE(p.y, 0.5f);
  }
}

// Only x is damped. After the jump the goal is (4, 1, 20) + (0, 2, -6) = (4, 3, 14), reached at
// once on y and z.
TEST_F(CamerasTest, TheRigFollowsWithPerAxisDampingAndShakeNeverAccumulates) {
  sky::Transform* target = Target({0.0f, 0.0f, 0.0f});
  auto* rig = sky::GameObject::Create("Rig")->AddComponent<sky::FollowCamera>();
  rig->Follow = target;
  rig->followOffset = {0.0f, 2.0f, -6.0f};
  rig->damping = {0.5f, 0.0f, 0.0f};
  Step();
  target->set_position({4.0f, 1.0f, 20.0f});
  Step();
  EXPECT_FLOAT_EQ(rig->transform()->position().z, 14.0f) << "an undamped axis follows exactly";
  EXPECT_FLOAT_EQ(rig->transform()->position().y, 3.0f);
  EXPECT_LT(rig->transform()->position().x, 1.0f) << "a damped axis lags";
  Step(300);
  EXPECT_NEAR(rig->transform()->position().x, 4.0f, 1e-2f);

  auto* source = sky::GameObject::Create("Shaker")->AddComponent<sky::CameraImpulseSource>();
  source->impulseDuration = 0.5f;
  source->GenerateImpulse({0.4f, -0.3f, 0.0f});
  Step();
  // followedPosition is the rig's place without the shake, so the difference is the shake alone.
  const sky::Vector3 shaken = rig->transform()->position() - rig->followedPosition();
  EXPECT_GT(shaken.magnitude(), 0.05f);

  // At time scale zero frames still run but game time stands still, so the impulse must neither
  // fade nor end.
  sky::Time::set_timeScale(0.0f);
  Step(30);
  EXPECT_NEAR((rig->transform()->position() - rig->followedPosition()).magnitude(), shaken.magnitude(), 1e-5f)
      << "a paused game holds its shake";
  // The scale is global, and the impulse could not run out without restoring it.
  sky::Time::set_timeScale(1.0f);
  // Forty frames are about 0.67 s, past the impulse's 0.5 s, so it must be gone from the system as
  // well as from the rig.
  Step(40);
  EXPECT_FLOAT_EQ((rig->transform()->position() - rig->followedPosition()).magnitude(), 0.0f);
  EXPECT_NEAR(rig->transform()->position().x, 4.0f, 1e-2f) << "the shake left no drift behind";
  EXPECT_EQ(sky::CameraImpulseSystem::Get()->LiveCount(), 0);
}

// The system is queried directly, without a rig: Displacement takes the listener's position, its
// channel and the time. A listener on -1 hears this impulse too.
TEST_F(CamerasTest, ImpulsesReachOnlyListenersOnTheirChannelAndWithinTheirRadius) {
  sky::CameraImpulseSystem* system = sky::CameraImpulseSystem::Get();
  sky::CameraImpulse impulse;
  impulse.velocity = {1.0f, 0.0f, 0.0f};
  impulse.duration = 1.0f;
  impulse.radius = 10.0f;
  impulse.channel = 2;
  system->Add(impulse);
  EXPECT_GT(system->Displacement({0, 0, 0}, 2, 0.0).x, 0.9f);
  EXPECT_FLOAT_EQ(system->Displacement({0, 0, 0}, 1, 0.0).x, 0.0f) << "another channel";
  // Strength falls off linearly with distance: 5 out of a radius of 10 leaves 0.5, and 12 lies
  // outside and gets nothing.
  EXPECT_NEAR(system->Displacement({5, 0, 0}, -1, 0.0).x, 0.5f, 1e-4f) << "half strength half way out";
  EXPECT_FLOAT_EQ(system->Displacement({12, 0, 0}, -1, 0.0).x, 0.0f);
  EXPECT_FLOAT_EQ(system->Displacement({0, 0, 0}, -1, 1.0).x, 0.0f) << "over once its time is up";

  // With the one added above, this makes six more impulses than the ring can hold, yet the live
  // count must stop at its capacity.
  for (int i = 0; i < sky::CameraImpulseSystem::kCapacity + 5; ++i) system->Add(impulse);
  EXPECT_EQ(system->LiveCount(), sky::CameraImpulseSystem::kCapacity) << "a full ring replaces the oldest";
}

}  // namespace
}  // namespace skyvane::test
