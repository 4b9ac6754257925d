// The obstacles that hurt from a distance: the turret's aim and shots, the cannon ball's flight, the Slicker's
// physics bullet, the EMP field's drain, and the laser beam's drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "game/obstacles/Bullet.h"
#include "game/obstacles/CannonBullet.h"
#include "game/obstacles/EMP.h"
#include "game/obstacles/Jackhammer.h"
#include "game/obstacles/LaserBeam.h"
#include "game/obstacles/MinibotHitTrigger.h"
#include "platform/camera/CameraImpulseSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/realtime/NetworkView.h"
#include "platform/render/Renderer.h"
#include "tests/game_obstacles/ObstacleFixture.h"

namespace skyvane {
namespace {

// A power of two is exact in binary, so frame times add up without rounding: the 0.25 s turn is 16
// frames and the 0.5 s flight is 32.
constexpr double kDt = 1.0 / 64.0;

// Angles in (-180, 180].
float Signed(float degrees) {
  // fmod keeps the sign of its input and stays within 360 either way, so one correction is enough:
  // 350 becomes -10, 270 becomes -90, and -180 becomes 180.
  float a = std::fmod(degrees, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

class FiringObstaclesTest : public test::ObstacleTest {
 protected:
  void SetUp() override {
    WriteContactMembers();
    WriteClip("cannon");
    // The two turrets differ only in whether they pick a lane. FixedTurret stays at the x a test
    // gives it, which lets the test choose the aiming case.
    for (auto [name, lanes] : {std::pair{"Turret", true}, std::pair{"FixedTurret", false}}) {
      // The muzzle hangs under the rotator and so turns with the aim, while the end point hangs
      // under the root and stays 6 units towards -z whatever the aim. Doubled braces are fmt's way
      // of writing one brace.
      WritePrefab(name, fmt::format(R"({{"name": "{}", "tag": "Obstacles", "components": [{{"type": "Jackhammer", {},
          "bulletTemplate": {{"prefab": "CannonBall"}}, "bulletSpawnTransform": {{"ref": "muzzle"}},
          "bulletEndPoint": {{"ref": "end"}}, "mainRotator": {{"ref": "rot"}},
          "rotationDuration": 0.25, "bulletDuration": 0.5}}],
          "children": [{{"id": "rot", "name": "Rotator", "children": [{{"id": "muzzle", "name": "Muzzle", "position": [0, 0.5, 0]}}]}},
                       {{"id": "end", "name": "End", "position": [0, 0, -6]}}]}})",
                                    name, test::ObstacleBase(false, lanes)));
    }
    // The balls differ only in whether contact removes them: CannonBall stays, FragileBall goes.
    for (auto [name, destroy] : {std::pair{"CannonBall", false}, std::pair{"FragileBall", true}}) {
      // A kinematic body without gravity leaves the movement to the scripted flight. With
      // playOnAwake off, a whistle can only come from an explicit play, which the whistle test
      // relies on.
      WritePrefab(name, fmt::format(R"({{"name": "{}", "tag": "Obstacles", "components": [
          {{"type": "Rigidbody", "isKinematic": true, "useGravity": false}},
          {{"type": "SphereCollider", "isTrigger": true, "radius": 0.2}},
          {{"type": "AudioSource", "clip": "Sounds/cannon", "playOnAwake": false}},
          {{"type": "CannonBullet", {}}}]}})",
                                    name, test::ObstacleBase(destroy)));
    }
    WritePrefab("FragileBullet", fmt::format(R"({{"name": "FragileBullet", "tag": "Obstacles", "components": [
        {{"type": "Rigidbody", "useGravity": false}}, {{"type": "SphereCollider", "isTrigger": true, "radius": 0.1}},
        {{"type": "Bullet", {}, "bulletSpeed": 0.5, "bulletImpactTemplate": {{"prefab": "Impact"}}}}]}})",
                                             test::ObstacleBase(true)));
    // Set to go on contact: the field ignores that and stays armed.
    WritePrefab("EMP", fmt::format(R"({{"name": "EMP", "id": "emp", "tag": "Obstacles", "components": [
        {{"type": "CameraImpulseSource"}},
        {{"type": "EMP", {}, "empDuration": 2.5, "empRate": 1, "empDamage": 7, "mainEffect": {{"ref": "idle"}},
          "shakeSource": {{"ref": "emp", "component": "CameraImpulseSource"}}}}],
        "children": [{{"id": "idle", "name": "Idle"}}]}})",
                                   test::ObstacleBase(true)));
    // FixedTurret and EMP have a single instance, so fetching one again after its return yields
    // the same object. The reuse checks depend on that.
    StartTrack({{"Turret", 2},
                {"FixedTurret", 1},
                {"CannonBall", 4},
                {"FragileBall", 1},
                {"SlickerBullet", 2},
                {"FragileBullet", 1},
                {"EMP", 1}});
  }

  // Adding 0.5 before the cast rounds to the nearest whole frame: 0.125 s gives 8 frames, and 1.1
  // s, which is 70.4 frames, gives 70.
  void Run(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5), kDt); }

  // Waits for the turret's next shot and returns the ball, with the rotator settled on its aim.
  sky::GameObject* NextShot(size_t& fired) {
    // A shot shows as a rise in the number of live balls above the count kept in fired, so the
    // caller passes the same variable each time and starts it at the number of balls already live.
    // After 200 frames, a little over 3 s, it gives up and returns null.
    for (int frame = 0; frame < 200; ++frame) {
      Step(1, kDt);
      auto live = ActiveFromPool("CannonBall");
      if (live.size() > fired) {
        fired = live.size();
        return live.back();
      }
      // The count must also follow the balls down as they land. If it stayed at 1 after the only
      // ball was gone, the next ball would bring the number back to 1 and not register as a shot.
      fired = live.size();
    }
    return nullptr;
  }

  int ImpulsesLive() const { return sky::CameraImpulseSystem::Get()->LiveCount(); }
};

TEST_F(FiringObstaclesTest, TurretAimsAcrossTheTrackFromASideLaneAndAheadFromTheMiddle) {
  struct Row {
    float x;
    Jackhammer::ShootDirection dir;
    // Both bounds are inclusive whole degrees.
    int yawLo, yawHi;
  };
  // The turret on the +x side aims Left and the one on the -x side aims Right, each within a band
  // of ten degrees. The middle lane has a wider band, 75 to 99.
  for (Row row : {Row{0.85f, Jackhammer::ShootDirection::Left, 90, 99},
                  Row{-0.85f, Jackhammer::ShootDirection::Right, 60, 69},
                  Row{0.0f, Jackhammer::ShootDirection::Forward, 75, 99}}) {
    SCOPED_TRACE(row.x);
    auto* turret = Fetch<Jackhammer>("FixedTurret", {row.x, 1, 20});
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->_shootDirection, row.dir);
    sky::Transform* rotator = turret->mainRotator->transform();
    // These starting values lie outside every yaw band, so the first shot replaces both.
    int seenLo = 999, seenHi = -999;
    size_t fired = 0;
    for (int shot = 0; shot < 16; ++shot) {
      // The ball goes once the turn is done, so the rotator shows the aim of this shot.
      ASSERT_NE(NextShot(fired), nullptr);
      // Euler angles read back from a rotation may come out as, say, 359.99 instead of -0.01, so
      // they are folded by Signed before being compared with bounds near zero.
      sky::Vector3 e = rotator->localEulerAngles();
      const float yaw = Signed(e.y), roll = Signed(e.z);
      EXPECT_NEAR(Signed(e.x), 0.0f, 0.01f);
      EXPECT_NEAR(yaw, std::round(yaw), 0.01f) << "whole degrees";
      // The 0.01 slack covers rounding in the trip from degrees to a rotation and back.
      EXPECT_GE(yaw, row.yawLo - 0.01f);
      EXPECT_LE(yaw, row.yawHi + 0.01f);
      EXPECT_NEAR(roll, std::round(roll), 0.01f);
      EXPECT_GE(roll, -0.01f);
      // The roll is drawn in whole degrees from 0 to 29, whichever way the turret aims.
      EXPECT_LE(roll, 29.01f);
      seenLo = std::min(seenLo, static_cast<int>(std::round(yaw)));
      seenHi = std::max(seenHi, static_cast<int>(std::round(yaw)));
    }
    EXPECT_LT(seenLo, seenHi) << "the yaw is drawn anew for each shot";
    Return(turret);
    // Balls still in flight would upset the next row, which starts its count at zero.
    for (sky::GameObject* ball : ActiveFromPool("CannonBall")) ball->SetActive(false);
    Step();
  }
  // A turret that picks its own lane aims for the lane it picked.
  for (int i = 0; i < 12; ++i) {
    auto* turret = Fetch<Jackhammer>("Turret", {0, 1, 20});
    // The request is for x 0, but the turret may move to another lane as it activates. The
    // direction must therefore match where it ended up, not where it was placed.
    EXPECT_EQ(turret->_shootDirection, Jackhammer::DirectionForLane(turret->transform()->position().x));
    Return(turret);
  }
}

TEST_F(FiringObstaclesTest, CannonBallFliesFromTheMuzzleToTheEndPointAndIsGoneOnArrivalOrAtABarrier) {
  auto* turret = Fetch<Jackhammer>("FixedTurret", {0, 1, 20});
  // Copied while the turret is in place, because the turret is returned to the pool before the
  // ball lands.
  const sky::Vector3 end = turret->bulletEndPoint->position();
  size_t fired = 0;
  sky::GameObject* ball = NextShot(fired);
  ASSERT_NE(ball, nullptr);
  // The ball may already have flown for part of a frame when it is first seen. About 6 units in
  // 0.5 s is roughly 0.19 per frame at an even pace, so 0.2 allows for about one frame.
  EXPECT_LT((ball->transform()->position() - turret->bulletSpawnTransform->position()).magnitude(), 0.2f)
      << "it leaves from the muzzle";
  Return(turret);  // no further shots
  sky::Vector3 last;
  // 40 frames are 0.625 s, a little more than the 0.5 s flight, so a ball that is never hidden
  // ends the loop and fails the check below.
  for (int frame = 0; frame < 40 && ball->activeSelf(); ++frame) {
    last = ball->transform()->position();
    Step(1, kDt);
  }
  EXPECT_FALSE(ball->activeSelf()) << "hidden when the flight ends";
  // The hidden ball keeps its last position, so the place of arrival can still be read.
  EXPECT_LT((ball->transform()->position() - end).magnitude(), 1e-3f);

  // A barrier halfway stops the next ball at once.
  sky::GameObject* barrier = sky::GameObject::Create("BulletStop");
  // The ball recognises a barrier by this tag, not by its name.
  barrier->set_tag(kBulletBarrierTag);
  // Halfway between the turret at z 20 and the end point at z 14. The box is 4 units wide and
  // high, so the muzzle's sideways offset cannot take the ball round it.
  barrier->transform()->set_position({0, 1, 17});
  auto* box = barrier->AddComponent<sky::BoxCollider>();
  box->set_size({4, 4, 0.2f});
  box->set_isTrigger(true);
  ASSERT_EQ(Fetch<Jackhammer>("FixedTurret", {0, 1, 20}), turret);
  fired = 0;
  ball = NextShot(fired);
  ASSERT_NE(ball, nullptr);
  Return(turret);
  Run(0.5);
  EXPECT_FALSE(ball->activeSelf());
  // The barrier's far face is at z 16.9 and the unhindered flight ends at z 14, so a bound of 16
  // leaves room for a frame's travel and still tells the two apart.
  EXPECT_GT(ball->transform()->position().z, 16.0f) << "it went no further than the barrier";

  // Handed out again, a ball stopped early is not hidden by its old flight.
  for (sky::GameObject* b : ActiveFromPool("CannonBall")) b->SetActive(false);
  barrier->SetActive(false);
  std::vector<sky::GameObject*> balls;
  // Taking four balls, as many as the pool starts with, is meant to bring the one stopped by the
  // barrier back into use.
  for (int i = 0; i < 4; ++i) balls.push_back(pool->InstantiateObject("CannonBall", {0, 1, 10}, {}));
  // The new flights last 1 s, so after 0.5 s every ball should still be in the air. One that is
  // hidden by then was hidden by something other than its own arrival.
  for (sky::GameObject* b : balls) b->GetComponent<CannonBullet>()->MoveToPoint({0, 1, 0}, 1.0f);
  Run(0.5);
  for (sky::GameObject* b : balls) EXPECT_TRUE(b->activeSelf());
}

TEST_F(FiringObstaclesTest, InTheRaceTheCannonBallStillHurtsWhileTheBulletAndTheTurretBodyDoNot) {
  struct Row {
    const char* pool;
    GameModes mode;
    float health;
  };
  for (Row row : {Row{"CannonBall", GameModes::Endless, 90}, Row{"CannonBall", GameModes::Multiplayer, 90},
                  Row{"SlickerBullet", GameModes::Endless, 90}, Row{"SlickerBullet", GameModes::Multiplayer, 100},
                  Row{"FixedTurret", GameModes::Endless, 90}, Row{"FixedTurret", GameModes::Multiplayer, 100}}) {
    SCOPED_TRACE(fmt::format("{} mode {}", row.pool, static_cast<int>(row.mode)));
    SetMode(row.mode);
    // Each row starts from full health, so an expected 90 is one hit and 100 is none.
    health->currentHealth = 100;
    BaseObstacle* o = Fetch<BaseObstacle>(row.pool, {0, 1, 20});
    out.ClearRecords();
    Hit(o);
    EXPECT_FLOAT_EQ(health->currentHealth, row.health);
    // The hit sound is the same for all three and is heard even in the race rows that cost no
    // health.
    EXPECT_EQ(EffectsHeard(), std::vector<std::string>{"Sounds/collision_SFX"});
    Return(o);
    Step();
  }
}

TEST_F(FiringObstaclesTest, CannonBallStaysOrGoesOnContactAsSetAndTheQuantumPulseCannotTouchIt) {
  auto* ball = Fetch<CannonBullet>("CannonBall");
  Hit(ball);
  EXPECT_TRUE(ball->gameObject()->activeSelf());
  EXPECT_EQ(ActiveFromPool("HitSpark").size(), 1u);
  ball->DestroyObstacle();
  EXPECT_TRUE(ball->gameObject()->activeSelf()) << "no destruction for a cannon ball";
  EXPECT_TRUE(ActiveFromPool("Debris").empty());

  auto* fragile = Fetch<CannonBullet>("FragileBall");
  Hit(fragile);
  EXPECT_FALSE(fragile->gameObject()->activeSelf());
  // The single spark is the one left active by the first ball, so the fragile ball must not have
  // added a second.
  EXPECT_EQ(ActiveFromPool("HitSpark").size(), 1u) << "no effect when the ball goes";
}

TEST_F(FiringObstaclesTest, CannonBallWhistlesOnItsFirstFrameOnlyWhenSoundIsOn) {
  // Counts plays since the start of the test and is never cleared, so the second check expects 1
  // again, not 0.
  auto whistles = [this] {
    int n = 0;
    for (const auto& r : out.records())
      if (r.kind == sky::AudioPlayRecord::Kind::Play && r.clip == "Sounds/cannon") ++n;
    return n;
  };
  pool->InstantiateObject("CannonBall", {0, 1, 10}, {});
  Step();
  EXPECT_EQ(whistles(), 1);
  // In this preference 1 means off.
  GamePreferences::SetSound(1);
  pool->InstantiateObject("CannonBall", {0, 1, 10}, {});
  Step();
  EXPECT_EQ(whistles(), 1);
}

TEST_F(FiringObstaclesTest, BulletSpeedsUpAlongItsFiringDirectionEveryPhysicsStep) {
  const sky::Quaternion aim = sky::Quaternion::Euler(0, 90, 0);  // +x
  sky::GameObject* go = pool->InstantiateObject("SlickerBullet", {0, 1, 20}, aim);
  auto* bullet = go->GetComponent<Bullet>();
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(go->transform()->parent(), nullptr);
  // Despite its name, localTransform holds a direction: the forward axis turned by the aim, here
  // +x.
  EXPECT_LT((bullet->localTransform - sky::Vector3(1, 0, 0)).magnitude(), 1e-4f);
  // The physics steps are counted rather than assumed, because ten frames of 0.02 s need not
  // produce exactly ten fixed steps.
  const int64_t before = engine->time().fixedStepCount;
  Step(10, 0.02);
  const int64_t steps = engine->time().fixedStepCount - before;
  ASSERT_GT(steps, 0);
  sky::Vector3 v = bullet->bulletRigidbody->velocity();
  // Each physics step adds 0.5 to the speed, so ten steps give 5.
  EXPECT_NEAR(v.x, 0.5f * static_cast<float>(steps), 1e-3f);
  EXPECT_NEAR(v.y, 0.0f, 1e-4f);
  EXPECT_NEAR(v.z, 0.0f, 1e-4f);

  // Deactivated, it goes back under its pool container a moment later; fired again it starts from rest.
  sky::Transform* container = pool->FindContainer("Obstacles")->transform();
  go->SetActive(false);
  // The bullet is still at the scene root right after deactivation, because the return to the
  // container is delayed.
  EXPECT_EQ(go->transform()->parent(), nullptr);
  Run(0.125);
  EXPECT_EQ(go->transform()->parent(), container);
  // The pool holds more than one bullet, so bullets are drawn until the same one comes round
  // again.
  sky::GameObject* again = nullptr;
  while (again != go) again = pool->InstantiateObject("SlickerBullet", {0, 1, 20}, sky::Quaternion::identity());
  // Checked before any further physics step, so speed left over from the first flight would show
  // here.
  EXPECT_EQ(bullet->bulletRigidbody->velocity(), sky::Vector3::zero());
  EXPECT_LT((bullet->localTransform - sky::Vector3(0, 0, 1)).magnitude(), 1e-4f);
}

TEST_F(FiringObstaclesTest, BulletIsStoppedByABarrierAndLeavesItsImpactOnThePlayer) {
  sky::GameObject* barrier = sky::GameObject::Create("BulletStop");
  barrier->set_tag(kBulletBarrierTag);
  barrier->transform()->set_position({0, 1, 22});
  auto* box = barrier->AddComponent<sky::BoxCollider>();
  box->set_size({4, 4, 0.2f});
  box->set_isTrigger(true);
  sky::GameObject* go = pool->InstantiateObject("SlickerBullet", {0, 1, 20}, sky::Quaternion::identity());
  // With 0.5 more speed per 0.02 s step, the 2 units to the barrier take about 20 steps. The cap
  // of 100 frames only ends the loop if the bullet is never stopped.
  for (int i = 0; i < 100 && go->activeSelf(); ++i) Step(1, 0.02);
  EXPECT_FALSE(go->activeSelf());
  // By then the bullet covers about 0.2 units per step, so it may be slightly inside or past the
  // barrier when the overlap is noticed.
  EXPECT_LT(go->transform()->position().z, 22.5f);

  player->transform()->set_position({0.5f, 1, 18});
  health->currentHealth = 100;
  auto* bullet = Fetch<Bullet>("SlickerBullet", {0, 1, 30});
  Hit(bullet);
  EXPECT_FLOAT_EQ(health->currentHealth, 90.0f);
  // SlickerBullet survives the contact, while FragileBullet below, set to go on contact, is
  // deactivated.
  EXPECT_TRUE(bullet->gameObject()->activeSelf());
  auto impacts = ActiveFromPool("Impact");
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_EQ(impacts[0]->transform()->parent(), player->transform()) << "the impact sticks to the player";
  EXPECT_EQ(impacts[0]->transform()->localPosition(), sky::Vector3::zero());
  EXPECT_TRUE(ActiveFromPool("HitSpark").empty()) << "a bullet shows its impact, not a hit effect";

  auto* fragile = Fetch<Bullet>("FragileBullet", {0, 1, 30});
  Hit(fragile);
  EXPECT_FALSE(fragile->gameObject()->activeSelf());
  EXPECT_TRUE(ActiveFromPool("Debris").empty()) << "a bullet leaves no debris";
}

TEST_F(FiringObstaclesTest, EmpContactDrainsThreeTicksOverTwoAndAHalfSecondsShakesAndStaysArmed) {
  auto* emp = Fetch<EMP>("EMP", {0, 1, 20});
  ASSERT_NE(emp, nullptr);
  // The first frame runs before the contact, so the idle effect is seen lit and the later check
  // shows that the hit put it out.
  Step();
  EXPECT_TRUE(emp->mainEffect->activeSelf());
  out.ClearRecords();
  Hit(emp);
  EXPECT_EQ(EffectsHeard(), std::vector<std::string>{"Sounds/PulserHit"});
  EXPECT_TRUE(emp->gameObject()->activeSelf()) << "the field is not destroyed by contact";
  EXPECT_FALSE(emp->mainEffect->activeSelf());
  EXPECT_EQ(ImpulsesLive(), 1);
  ASSERT_TRUE(emp->_effectVFX);
  sky::Transform* crackle = emp->_effectVFX->transform();
  EXPECT_EQ(crackle->parent(), player->transform());
  EXPECT_EQ(crackle->localScale(), sky::Vector3(0.219f, 0.219f, 0.219f));
  EXPECT_FLOAT_EQ(crackle->localPosition().y, 0.235f);
  EXPECT_EQ(emp->_effectVFX->name(), "HitSpark") << "the first of the two effects";

  std::vector<double> ticks;
  float last = health->currentHealth;
  // Time starts at one frame because the step runs before health is read, so t is the time since
  // the contact.
  for (double t = kDt; t < 5.0; t += kDt) {
    Step(1, kDt);
    if (health->currentHealth != last) {
      // Each drop must be exactly empDamage, so two ticks falling in one frame would be caught as
      // 14.
      EXPECT_FLOAT_EQ(last - health->currentHealth, 7.0f);
      ticks.push_back(t);
      last = health->currentHealth;
    }
    // Picks the single frame nearest 2.6 s, just past the empDuration of 2.5: frame 166, at about
    // 2.594 s.
    if (std::fabs(t - 2.6) < kDt / 2) {
      EXPECT_FALSE(crackle->gameObject()->activeSelf()) << "gone after empDuration";
    }
  }
  // Ticks come 1 s apart and the first waits a full second, so they fall at 1, 2 and 3 s. The last
  // comes after the crackle has gone at 2.5 s, and watching until 5 s shows that no fourth
  // follows.
  ASSERT_EQ(ticks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(ticks[i], 1.0 + i, 2 * kDt);

  // Still armed: a second contact drains again and replaces the crackle.
  sky::Ref<sky::GameObject> firstCrackle(crackle->gameObject());
  Hit(emp);
  // One frame is given for the old crackle to be removed, after which the reference to it tests
  // false.
  Step();
  EXPECT_FALSE(firstCrackle) << "the previous crackle is removed";
  EXPECT_TRUE(emp->_effectVFX);
  // Long enough for the new drain's tick at 1 s but not for the one at 2 s, so exactly one further
  // loss of 7 is expected.
  Run(1.1);
  EXPECT_FLOAT_EQ(health->currentHealth, last - 7.0f);
}

TEST_F(FiringObstaclesTest, InTheRaceTheEmpShovesTheLocalPlayerAndOnlyCracklesOnTheOtherOne) {
  SetMode(GameModes::Multiplayer);
  auto* view = player->AddComponent<sky::NetworkView>();
  struct Row {
    // Stands for the player's isMine in the race, which decides whether the contact shoves and
    // shakes.
    bool mine;
    bool shoved;
    int impulses;
  };
  for (Row row : {Row{true, true, 1}, Row{false, false, 0}}) {
    SCOPED_TRACE(row.mine ? "local player" : "the other racer");
    view->isMine = row.mine;
    // Impulses from the previous row could still be live and would spoil the count.
    sky::CameraImpulseSystem::Get()->Clear();
    movement->_allowObstacleEffect = false;
    auto* emp = Fetch<EMP>("EMP", {0, 1, 20});
    Step();
    Hit(emp);
    EXPECT_EQ(movement->_allowObstacleEffect, row.shoved);
    if (row.shoved) {
      EXPECT_TRUE(movement->_currDir == PushDirection::Left || movement->_currDir == PushDirection::Right);
    }
    EXPECT_EQ(ImpulsesLive(), row.impulses);
    EXPECT_TRUE(emp->_effectVFX) << "the crackle shows either way";
    // 4 s is longer than the whole Endless drain, whose last tick comes at 3 s, so a drain wrongly
    // started here would show.
    Run(4.0);
    EXPECT_FLOAT_EQ(health->currentHealth, 100.0f) << "no drain in the race";
    Return(emp);
  }
}

TEST_F(FiringObstaclesTest, EmpDestroyedByTheQuantumPulseLeavesACopyOfItsDebrisAndComesBackLit) {
  auto* emp = Fetch<EMP>("EMP", {0.85f, 1, 20});
  Step();
  // The contact puts out the idle effect first, which gives the check at the end something to
  // prove: the effect must be lit again by the new activation.
  Hit(emp);
  const sky::Vector3 at = emp->transform()->position();
  emp->DestroyObstacle();
  EXPECT_FALSE(emp->gameObject()->activeSelf());
  EXPECT_TRUE(ActiveFromPool("Debris").empty());
  sky::GameObject* copy = nullptr;
  sky::ForEachSceneObject(false, [&](sky::GameObject* go) {
    // A Debris without a parent is a fresh copy; the one that belongs to the pool is ruled out by
    // the check above.
    if (go->name() == "Debris" && !go->transform()->parent()) copy = go;
  });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform()->position(), at);
  ASSERT_EQ(Fetch<EMP>("EMP", {0, 1, 40}), emp);
  EXPECT_TRUE(emp->mainEffect->activeSelf()) << "handed out again, the idle effect shows";
}

TEST_F(FiringObstaclesTest, LaserBeamIsDrawnBetweenItsAnchorsAndScrollsItsSharedMaterial) {
  WriteContent("resources/Beam.mat.json", R"({"shader": "Standard"})");
  WritePrefab("BeamLine", R"({"name": "BeamLine", "components": [{"type": "LineRenderer", "materials": ["Beam"]}]})");
  WritePlainPrefab("BeamStart");
  WritePlainPrefab("BeamEnd");
  WritePrefab("LaserRig", R"({"name": "LaserRig", "components": [{"type": "LaserBeam",
      "beamLineTemplate": {"prefab": "BeamLine"}, "beamStartTemplate": {"prefab": "BeamStart"},
      "beamEndTemplate": {"prefab": "BeamEnd"}, "beamStartValue": {"ref": "a"}, "beamEndValue": {"ref": "b"},
      "offsetMultiplier": 0.5, "textureLengthScale": 2.5}],
      "children": [{"id": "a", "name": "StartAnchor", "position": [0, 1, 0]},
                   {"id": "b", "name": "EndAnchor", "position": [0, 1, 10]}]})");
  sky::GameObject* rig = sky::Instantiate(sky::Resources::LoadPrefab("LaserRig"));
  ASSERT_NE(rig, nullptr);
  auto* laser = rig->GetComponent<LaserBeam>();
  // The rig's prefab does not set the scroll speed, so this is the component's default.
  EXPECT_FLOAT_EQ(laser->textureScrollSpeed, 8.0f);
  const int64_t before = engine->time().fixedStepCount;
  Step(5, 0.02);
  const int64_t steps = engine->time().fixedStepCount - before;
  ASSERT_TRUE(laser->beamStart && laser->beamEnd && laser->line);
  EXPECT_EQ(laser->beamStart->transform()->parent(), laser->beamStartValue.Get());
  EXPECT_EQ(laser->beam->transform()->parent(), laser->beamStartValue.Get());
  EXPECT_EQ(laser->beamEnd->transform()->parent(), laser->beamEndValue.Get());
  // The anchors are 10 units apart and offsetMultiplier is 0.5, so the beam ends halfway, at z 5,
  // and not at the end anchor.
  const sky::Vector3 s{0, 1, 0}, e{0, 1, 5};
  ASSERT_EQ(laser->line->positionCount(), 2);
  EXPECT_EQ(laser->line->GetPosition(0), s);
  EXPECT_EQ(laser->line->GetPosition(1), e);
  EXPECT_EQ(laser->beamStart->transform()->position(), s);
  EXPECT_EQ(laser->beamEnd->transform()->position(), e);
  // The two end pieces face each other along the beam: the start looks towards +z and the end
  // towards -z.
  EXPECT_LT((laser->beamStart->transform()->forward() - sky::Vector3(0, 0, 1)).magnitude(), 1e-4f);
  EXPECT_LT((laser->beamEnd->transform()->forward() - sky::Vector3(0, 0, -1)).magnitude(), 1e-4f);
  sky::MaterialPtr shared = laser->line->sharedMaterial();
  ASSERT_NE(shared, nullptr);
  // No copy is made for the renderer, so anything else drawn with this material scrolls along with
  // the beam.
  EXPECT_EQ(shared, sky::Resources::Load<sky::Material>("Beam")) << "the loaded material itself scrolls";
  // The beam's length of 5 divided by textureLengthScale 2.5 repeats the texture twice.
  EXPECT_FLOAT_EQ(shared->mainTextureScale().x, 2.0f);
  EXPECT_FLOAT_EQ(shared->mainTextureScale().y, 1.0f);
  // The offset moves by scroll speed 8 times 0.02 s, or 0.16, per physics step and runs negative:
  // five steps give -0.8.
  EXPECT_NEAR(shared->mainTextureOffset().x, -0.16f * static_cast<float>(steps), 1e-4f);
}

TEST_F(FiringObstaclesTest, MinibotClankFollowsTheMusicSwitchNotTheSoundSwitch) {
  struct Row {
    int music, sound;
    bool heard;
  };
  // For both switches 0 is on and 1 is off. The second row has sound off and is still heard, and
  // the third has only music off and is silent.
  for (Row row : {Row{0, 0, true}, Row{0, 1, true}, Row{1, 0, false}}) {
    SCOPED_TRACE(fmt::format("music {} sound {}", row.music, row.sound));
    GamePreferences::SetMusic(row.music);
    GamePreferences::SetSound(row.sound);
    sky::GameObject* bot = sky::GameObject::Create("Minibot");
    auto* source = bot->AddComponent<sky::AudioSource>();
    // Without this the source could start by itself, and isPlaying would say nothing about
    // MetalHit.
    source->set_playOnAwake(false);
    source->set_clip(sky::Resources::Load<sky::AudioClip>("Sounds/cannon"));
    auto* trigger = bot->AddComponent<MinibotHitTrigger>();
    trigger->metalhit = source;
    out.ClearRecords();
    trigger->MetalHit();
    EXPECT_EQ(source->isPlaying(), row.heard);
    sky::DestroyImmediate(bot);
  }
}

}  // namespace
}  // namespace skyvane
