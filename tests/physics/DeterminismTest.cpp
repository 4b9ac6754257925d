/*
 * Runs a seeded scene several times and compares 64-bit hashes of the resulting worlds. Each run
 * builds its own world and its own generator, so only the nudge and the step count can make runs
 * differ. Equal arguments must give equal hashes, and a changed start or step count must not,
 * which rules out a hash that ignores the state.
 */
#include <gtest/gtest.h>

#include "platform/physics/PhysicsWorld.h"
#include "tests/physics/TestRandom.h"

namespace sky {
namespace {

// A busy little world: a tiled corridor, pooled triggers moved ahead, falling balls, a kinematic sweeper and a
// capsule steered along, with shapes made and destroyed on the way.
uint64_t RunScene(float nudge, int steps) {
  PhysicsWorld world;
  test::TestRandom rng(42);
  for (int i = 0; i < 120; ++i) {
    ShapeDef floor;
    floor.position = {0, -0.5f, i + 0.5f};
    floor.size = {6, 1, 1};
    world.CreateShape(floor);
    ShapeDef wall;
    // Even tiles get a left wall and odd ones a right wall, with inner faces near the floor's
    // edges at x = -3 and x = 3.
    wall.position = {i % 2 == 0 ? -3.5f : 3.5f, 2, i + 0.5f};
    wall.rotation = Quaternion::Euler(0, rng.Range(-5, 5), 0);
    wall.size = {1, 4, 1};
    world.CreateShape(wall);
  }
  ShapeId pool[8];
  for (ShapeId& s : pool) {
    ShapeDef def;
    def.isTrigger = true;
    // Braced initialisers are evaluated left to right, so the draws reach x and z in a fixed
    // order.
    def.position = {rng.Range(-2, 2), 1, rng.Range(5, 60)};
    def.size = {1, 1, 0.1f};
    s = world.CreateShape(def);
  }
  BodyId balls[12];
  for (BodyId& b : balls) {
    BodyDef bd;
    bd.position = {rng.Range(-2, 2), rng.Range(1, 5), rng.Range(2, 40)};
    bd.velocity = {rng.Range(-3, 3), 0, rng.Range(-3, 3)};
    bd.mass = rng.Range(0.5f, 3);
    b = world.CreateBody(bd);
    ShapeDef sd;
    sd.body = b;
    sd.type = ShapeType::Sphere;
    sd.radius = rng.Range(0.2f, 0.6f);
    world.CreateShape(sd);
  }
  BodyDef sweeperDef;
  sweeperDef.type = BodyType::Kinematic;
  BodyId sweeper = world.CreateBody(sweeperDef);
  ShapeDef sweeperShape;
  sweeperShape.body = sweeper;
  sweeperShape.size = {1, 1, 1};
  world.CreateShape(sweeperShape);

  BodyDef playerDef;
  // The nudge is added to zero, where a float keeps 1e-6 in full; near 100, where floats lie about
  // 7.6e-6 apart, it would round away.
  playerDef.position = {0.0f + nudge, 1.2f, 1};
  playerDef.constraints = RigidbodyConstraints::FreezeRotation;
  BodyId player = world.CreateBody(playerDef);
  ShapeDef capsule;
  capsule.body = player;
  capsule.type = ShapeType::Capsule;
  world.CreateShape(capsule);

  ShapeId extra;
  for (int i = 0; i < steps; ++i) {
    world.AddForce(player, {std::sin(i * 0.05f) * 20, 12, 20}, ForceMode::Acceleration);
    Vector3 v = world.GetVelocity(player);
    if (v.sqrMagnitude() > 400) world.SetVelocity(player, v.normalized() * 20);
    world.MovePosition(sweeper, {std::sin(i * 0.1f) * 2, 0.6f, 10 + i * 0.05f});
    if (i % 25 == 0) {
      // The pool is reused in turn: slot 0 moves at step 0 and again at step 200.
      ShapeId s = pool[(i / 25) % 8];
      world.SetShapePose(s, {rng.Range(-2, 2), 1, world.GetPosition(player).z + 15}, Quaternion::identity(),
                         Vector3::one());
    }
    if (i == 100) {
      ShapeDef def;
      def.position = {0, 0.5f, 50};
      def.size = {2, 1, 2};
      extra = world.CreateShape(def);
    }
    // The extra shape exists only from step 100, so its handle is valid here.
    if (i == 200) world.DestroyShape(extra);
    world.Step(0.02f);
  }
  (void)balls;
  return world.StateHash();
}

TEST(Determinism, SameInputsGiveTheSameWorldBitForBit) {
  uint64_t first = RunScene(0.0f, 400);
  EXPECT_EQ(first, RunScene(0.0f, 400));
  // The hash does see the state: a thousandth of a millimetre at the start shows after the run.
  EXPECT_NE(first, RunScene(1e-6f, 400));
  EXPECT_NE(first, RunScene(0.0f, 399));
}

}  // namespace
}  // namespace sky
