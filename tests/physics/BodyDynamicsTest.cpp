/*
 * Steps small physics worlds and compares velocity, position and rotation with values worked out
 * by hand. Bodies are made from a BodyDef, which a test may change and use again for the next
 * body. Forces and moves are only queued by their calls and take effect in Step, so the checks
 * follow a step. Each test has a world of its own, so no body or queued force carries over from
 * one to another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace sky {
namespace {

// Fifty steps make one second, which the loop counts below rely on.
constexpr float kDt = 0.02f;

struct ForceCase {
  const char* name;
  ForceMode mode;
  // For the four modes this comes to 0.1, 0.2, 5 and 10: mass divides force and impulse, and the
  // step time scales force and acceleration.
  float expectedVelocity;  // after one step, for 10 units along x on a 2 kg body
};

TEST(BodyDynamics, ForceModesScaleByMassAndTimeAsNamed) {
  const ForceCase cases[] = {
      {"force", ForceMode::Force, 10.0f / 2.0f * kDt},
      {"acceleration", ForceMode::Acceleration, 10.0f * kDt},
      {"impulse", ForceMode::Impulse, 10.0f / 2.0f},
      {"velocity change", ForceMode::VelocityChange, 10.0f},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BodyDef def;
    def.mass = 2.0f;
    def.useGravity = false;
    BodyId body = world.CreateBody(def);
    world.AddForce(body, {10, 0, 0}, c.mode);
    // Nothing happens until the step.
    EXPECT_EQ(world.GetVelocity(body).x, 0.0f);
    world.Step(kDt);
    EXPECT_FLOAT_EQ(world.GetVelocity(body).x, c.expectedVelocity);
    // The position moves with the velocity already updated in this step: for the plain force 0.1 *
    // 0.02 = 0.002, where the old velocity would give 0.
    EXPECT_FLOAT_EQ(world.GetPosition(body).x, c.expectedVelocity * kDt);
    // Forces last one step only.
    world.Step(kDt);
    EXPECT_FLOAT_EQ(world.GetVelocity(body).x, c.expectedVelocity);
  }
}

TEST(BodyDynamics, GravityPullsOnlyBodiesThatUseIt) {
  PhysicsWorld world;
  BodyDef def;
  BodyId falling = world.CreateBody(def);
  def.useGravity = false;
  def.position = {5, 0, 0};
  BodyId floating = world.CreateBody(def);
  for (int i = 0; i < 50; ++i) world.Step(kDt);
  // 50 steps of 9.81 * 0.02 add up to 9.81. The fall is about 5 units, so the bound below leaves
  // room for the way of integrating.
  EXPECT_NEAR(world.GetVelocity(falling).y, -9.81f, 1e-4f);
  EXPECT_LT(world.GetPosition(falling).y, -4.5f);
  EXPECT_EQ(world.GetPosition(floating), Vector3(5, 0, 0));

  // Switching gravity off mid-flight keeps the speed it has.
  world.SetUseGravity(falling, false);
  Vector3 v = world.GetVelocity(falling);
  world.Step(kDt);
  EXPECT_EQ(world.GetVelocity(falling), v);
}

TEST(BodyDynamics, KinematicBodyGoesExactlyWhereItIsMovedAndIgnoresForces) {
  PhysicsWorld world;
  BodyDef def;
  def.type = BodyType::Kinematic;
  BodyId body = world.CreateBody(def);
  world.AddForce(body, {0, 100, 0}, ForceMode::VelocityChange);
  world.MovePosition(body, {1, 2, 3});
  world.MoveRotation(body, Quaternion::Euler(0, 90, 0));
  world.Step(kDt);
  EXPECT_EQ(world.GetPosition(body), Vector3(1, 2, 3));
  EXPECT_TRUE(world.GetRotation(body) == Quaternion::Euler(0, 90, 0));
  // A second step with no new target: the move must not leave a speed behind that carries the body
  // on.
  world.Step(kDt);
  EXPECT_EQ(world.GetPosition(body), Vector3(1, 2, 3));
}

TEST(BodyDynamics, DynamicMovePositionArrivesThisStepAndKeepsVelocity) {
  PhysicsWorld world;
  BodyDef def;
  def.useGravity = false;
  def.velocity = {0, 0, 4};
  BodyId body = world.CreateBody(def);
  world.MovePosition(body, {0, 1, 0});
  world.Step(kDt);
  // Exactly the target, without the 4 * 0.02 = 0.08 along z that the velocity would have added in
  // this step.
  EXPECT_EQ(world.GetPosition(body), Vector3(0, 1, 0));
  EXPECT_EQ(world.GetVelocity(body), Vector3(0, 0, 4));
}

TEST(BodyDynamics, ConstraintsFreezeRotationAndChosenPositionAxes) {
  PhysicsWorld world;
  BodyDef def;
  def.angularVelocity = {3, 2, 1};
  def.constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY;
  BodyId body = world.CreateBody(def);
  world.AddForce(body, {1, 1, 1}, ForceMode::VelocityChange);
  for (int i = 0; i < 20; ++i) world.Step(kDt);
  EXPECT_TRUE(world.GetRotation(body) == Quaternion::identity());
  EXPECT_EQ(world.GetPosition(body).y, 0.0f);  // gravity and the push on y both held back
  // One unit per second over 20 steps is 0.4, so the free axis did move.
  EXPECT_GT(world.GetPosition(body).x, 0.3f);

  // Freezing one rotation axis leaves the others turning.
  def.constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
  def.angularVelocity = {3, Mathf::PI, 1};
  def.useGravity = false;
  // With no angular drag, 25 steps at pi radians per second turn the body by a quarter turn, the
  // 90 degrees expected below.
  def.angularDrag = 0.0f;
  BodyId spinner = world.CreateBody(def);
  for (int i = 0; i < 25; ++i) world.Step(kDt);  // half a second at half a turn per second
  Vector3 forward = world.GetRotation(spinner) * Vector3::forward();
  // Spin about x or z would tip the forward vector or roll the body, so their starting speeds of 3
  // and 1 must have no effect.
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(forward, Vector3::forward()), 90.0f, 0.5f);
}

TEST(BodyDynamics, DragSlowsABodyTowardsRest) {
  PhysicsWorld world;
  BodyDef def;
  def.useGravity = false;
  def.drag = 2.0f;
  def.velocity = {0, 0, 10};
  BodyId body = world.CreateBody(def);
  float last = 10.0f;
  for (int i = 0; i < 100; ++i) {
    world.Step(kDt);
    float v = world.GetVelocity(body).z;
    ASSERT_LT(v, last);
    // Drag may bring the speed near zero but must not reverse it.
    ASSERT_GT(v, 0.0f);
    last = v;
  }
  // After two seconds at drag 2 the exact decay leaves 10 * e^-4, about 0.18; the factor 1.2
  // allows for the error of stepping.
  EXPECT_LT(last, 10.0f * std::exp(-2.0f * 2.0f) * 1.2f);
}

TEST(BodyDynamics, AxisDragSettlesOneAxisAndLeavesTheOthers) {
  // A flyer pushed forward and nudged sideways: its sideways speed dies away within a second, its forward
  // acceleration is untouched.
  PhysicsWorld world;
  BodyDef def;
  def.useGravity = false;
  def.axisDrag = {5.0f, 0.0f, 0.0f};
  def.velocity = {3, 0, 0};
  BodyId body = world.CreateBody(def);
  for (int i = 0; i < 50; ++i) {
    // Added anew in each round because a force lasts one step: 50 * 10 * 0.02 gives the 10
    // expected along z.
    world.AddForce(body, {0, 0, 10}, ForceMode::Acceleration);
    world.Step(kDt);
  }
  EXPECT_LT(std::fabs(world.GetVelocity(body).x), 0.05f);
  EXPECT_NEAR(world.GetVelocity(body).z, 10.0f, 1e-3f);

  // The three components are judged one by one, so the good 2 survives beside two bad ones.
  world.SetAxisDrag(body, {-1.0f, std::nanf(""), 2.0f});
  EXPECT_EQ(world.GetAxisDrag(body), Vector3(0, 0, 2)) << "negative or not-a-number drag reads as none";
}

TEST(BodyDynamics, StaleIdsAreIgnoredAndBadNumbersAreRefused) {
  PhysicsWorld world;
  BodyDef def;
  def.useGravity = false;
  BodyId body = world.CreateBody(def);
  world.DestroyBody(body);
  BodyId reused = world.CreateBody(def);
  // The slot is used again, so the index alone cannot tell the two bodies apart; the old id still
  // has to be invalid.
  EXPECT_EQ(reused.index, body.index);
  EXPECT_FALSE(world.IsValid(body));
  world.SetVelocity(body, {1, 0, 0});  // the old id must not reach the new body
  EXPECT_EQ(world.GetVelocity(reused), Vector3::zero());

  // Capturing starts after the call with the stale id, so the three warnings counted below belong
  // to the bad velocity, force and mass.
  LogCapture log;
  world.SetVelocity(reused, {NAN, 0, 0});
  world.AddForce(reused, {0, INFINITY, 0}, ForceMode::Force);
  world.SetMass(reused, -1.0f);
  // An infinite force that had been queued would show up in the velocity only after this step.
  world.Step(kDt);
  EXPECT_EQ(world.GetVelocity(reused), Vector3::zero());
  EXPECT_GT(world.GetMass(reused), 0.0f);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 3);
  world.Step(0.0f);
  world.Step(-1.0f);
  // Two refused steps, zero and negative, leave one message between them.
  EXPECT_EQ(log.Count("Physics: a step of"), 1);
}

}  // namespace
}  // namespace sky
