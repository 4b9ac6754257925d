#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace sky {
namespace {

constexpr float kDt = 0.02f;

ShapeId AddBox(PhysicsWorld& world, Vector3 center, Vector3 size, bool trigger = false, int layer = 0,
               uint64_t userData = 0) {
  ShapeDef def;
  def.type = ShapeType::Box;
  def.position = center;
  def.size = size;
  def.isTrigger = trigger;
  def.layer = layer;
  def.userData = userData;
  return world.CreateShape(def);
}

struct Mover {
  BodyId body;
  ShapeId shape;
};

Mover AddCapsuleBody(PhysicsWorld& world, Vector3 at, int direction, bool gravity = true) {
  BodyDef bd;
  bd.position = at;
  bd.useGravity = gravity;
  bd.constraints = RigidbodyConstraints::FreezeRotation;
  Mover m;
  m.body = world.CreateBody(bd);
  ShapeDef sd;
  sd.type = ShapeType::Capsule;
  sd.body = m.body;
  sd.radius = 0.5f;
  sd.height = 2.0f;
  sd.direction = direction;
  m.shape = world.CreateShape(sd);
  return m;
}

Mover AddSphereBody(PhysicsWorld& world, Vector3 at, float radius, bool gravity, bool trigger = false) {
  BodyDef bd;
  bd.position = at;
  bd.useGravity = gravity;
  Mover m;
  m.body = world.CreateBody(bd);
  ShapeDef sd;
  sd.type = ShapeType::Sphere;
  sd.body = m.body;
  sd.radius = radius;
  sd.isTrigger = trigger;
  m.shape = world.CreateShape(sd);
  return m;
}

int CountEvents(const PhysicsWorld& world, ContactEventType type, ShapeId a, ShapeId b) {
  int n = 0;
  for (const ContactEvent& e : world.Events()) {
    if (e.type == type && ((e.shapeA == a && e.shapeB == b) || (e.shapeA == b && e.shapeB == a))) ++n;
  }
  return n;
}

// A corridor 4 m wide and 4 m high along +z, every surface tiled from 1 m boxes placed side by side.
void BuildTiledCorridor(PhysicsWorld& world, int length) {
  for (int i = 0; i < length; ++i) {
    float z = i + 0.5f;
    AddBox(world, {0, -0.5f, z}, {4, 1, 1});   // floor, top at y = 0
    AddBox(world, {0, 4.5f, z}, {4, 1, 1});    // ceiling
    AddBox(world, {-2.5f, 2, z}, {1, 4, 1});   // left wall, face at x = -2
    AddBox(world, {2.5f, 2, z}, {1, 4, 1});    // right wall
  }
}

struct SlideCase {
  const char* name;
  int direction;     // capsule axis
  Vector3 start;     // touching nothing yet
  Vector3 push;      // acceleration pressing it into the surfaces
  bool gravity;
  bool weave = false;  // steered from wall to wall instead, meeting them anywhere along the tiles
};

// Seams between tiles must not bump a body sliding over them: its height and side position stay put and its
// forward speed is not eaten, whichever way the capsule lies and whichever surfaces it is pressed into.
TEST(Contacts, CapsuleSlidesAlongSeamTiledCorridorWithoutBumps) {
  const SlideCase cases[] = {
      {"standing, floor", 1, {0, 1.2f, 1}, {0, 0, 0}, true},
      {"standing, floor and left wall", 1, {-1, 1.2f, 1}, {-30, 0, 0}, true},
      {"lying along z, floor and right wall", 2, {1, 0.7f, 2}, {30, 0, 0}, true},
      {"lying across, ceiling", 0, {0, 3.3f, 1}, {0, 40, 0}, false},
      {"standing, weaving into both walls", 1, {0, 1.2f, 1}, {0, 0, 0}, true, true},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld world;
    BuildTiledCorridor(world, 220);
    Mover m = AddCapsuleBody(world, c.start, c.direction, c.gravity);
    world.SetVelocity(m.body, {0, 0, 20});
    // Settle against the surfaces.
    for (int i = 0; i < 40; ++i) {
      world.AddForce(m.body, c.push, ForceMode::Acceleration);
      world.Step(kDt);
    }
    Vector3 settled = world.GetPosition(m.body);
    float speed = world.GetVelocity(m.body).z;
    EXPECT_NEAR(speed, 20.0f, 1e-3f);
    float maxDy = 0, maxDx = 0, maxDv = 0, maxVy = 0;
    for (int i = 0; i < 400; ++i) {  // 160 m, 160 seams on each surface
      world.AddForce(m.body, c.push, ForceMode::Acceleration);
      if (c.weave) {
        Vector3 v = world.GetVelocity(m.body);
        world.SetVelocity(m.body, {std::sin(i * 0.03f) * 4.0f, v.y, v.z});
      }
      world.Step(kDt);
      Vector3 p = world.GetPosition(m.body);
      maxDy = std::max(maxDy, Mathf::Abs(p.y - settled.y));
      maxDx = std::max(maxDx, Mathf::Abs(p.x - settled.x));
      maxDv = std::max(maxDv, Mathf::Abs(world.GetVelocity(m.body).z - speed));
      if (c.gravity) maxVy = std::max(maxVy, Mathf::Abs(world.GetVelocity(m.body).y));
    }
    EXPECT_LT(maxDy, 1e-3f);
    if (!c.weave) {
      EXPECT_LT(maxDx, 1e-3f);
    }
    EXPECT_LT(maxDv, 1e-3f);
    EXPECT_LT(maxVy, 1e-3f);  // never kicked up or down by an edge
    EXPECT_GT(world.GetPosition(m.body).z, settled.z + 159.0f);
  }
}

TEST(Contacts, BodyComesToRestOnAFloorAndReportsTheCollisionOnce) {
  PhysicsWorld world;
  ShapeId floor = AddBox(world, {0, -0.5f, 0}, {10, 1, 10});
  Mover ball = AddSphereBody(world, {0, 2, 0}, 0.5f, true);
  int enters = 0;
  ContactEvent first;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    int n = CountEvents(world, ContactEventType::CollisionEnter, floor, ball.shape);
    if (n > 0 && enters == 0) {
      for (const ContactEvent& e : world.Events()) first = e;
    }
    enters += n;
    EXPECT_EQ(CountEvents(world, ContactEventType::CollisionExit, floor, ball.shape), 0);
  }
  EXPECT_EQ(enters, 1);
  EXPECT_NEAR(world.GetPosition(ball.body).y, 0.5f + PhysicsWorld::kSkin, 1e-3f);
  EXPECT_NEAR(world.GetVelocity(ball.body).y, 0.0f, 1e-6f);
  // The normal points from B to A and the relative velocity is B's minus A's: the ball came down at ~6 m/s.
  bool ballIsA = first.shapeA == ball.shape;
  Vector3 towardsBall = ballIsA ? first.normal : -first.normal;
  EXPECT_NEAR(towardsBall.y, 1.0f, 1e-4f);
  Vector3 ballVelocity = ballIsA ? -first.relativeVelocity : first.relativeVelocity;
  EXPECT_LT(ballVelocity.y, -5.0f);

  // Lifting it off ends the contact.
  world.SetPosition(ball.body, {0, 3, 0});
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::CollisionExit, floor, ball.shape), 1);
}

// 300 m/s is 6 m a step: far more than the thickness of what it must not pass.
TEST(Contacts, FastBodyNeitherTunnelsThroughThinTriggerNorThinWall) {
  PhysicsWorld world;
  ShapeId gate = AddBox(world, {0, 0, 30.03f}, {3, 3, 0.05f}, true);
  ShapeId wall = AddBox(world, {0, 0, 90.01f}, {3, 3, 0.05f});
  Mover bullet = AddCapsuleBody(world, {0, 0, 0}, 2, false);
  world.SetVelocity(bullet.body, {0, 0, 300});
  std::vector<std::pair<int, ContactEventType>> seen;
  for (int i = 0; i < 40; ++i) {
    world.Step(kDt);
    for (const ContactEvent& e : world.Events()) seen.push_back({i, e.type});
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].second, ContactEventType::TriggerEnter);
  EXPECT_EQ(seen[1].second, ContactEventType::TriggerExit);
  EXPECT_EQ(seen[1].first, seen[0].first + 1);
  EXPECT_EQ(seen[2].second, ContactEventType::CollisionEnter);
  EXPECT_EQ(CountEvents(world, ContactEventType::CollisionEnter, wall, bullet.shape), 0);  // long ago
  // Stopped in front of the wall (its face at z = 89.985), the capsule's front cap 1 m ahead of its centre.
  float front = world.GetPosition(bullet.body).z + 1.0f;
  EXPECT_LT(front, 89.985f);
  EXPECT_GT(front, 89.985f - 0.01f);
  EXPECT_EQ(world.GetVelocity(bullet.body).z, 0.0f);
  (void)gate;
}

TEST(Contacts, TriggerEnterAndExitComeOnceEachAndInOrder) {
  PhysicsWorld world;
  ShapeId zone = AddBox(world, {0, 0, 5}, {2, 2, 2}, true);
  Mover m = AddSphereBody(world, {0, 0, 0.05f}, 0.5f, false);
  world.SetVelocity(m.body, {0, 0, 5});
  int enterStep = -1, exitStep = -1, enters = 0, exits = 0;
  for (int i = 0; i < 150; ++i) {
    world.Step(kDt);
    int en = CountEvents(world, ContactEventType::TriggerEnter, zone, m.shape);
    int ex = CountEvents(world, ContactEventType::TriggerExit, zone, m.shape);
    if (en) enterStep = i;
    if (ex) exitStep = i;
    enters += en;
    exits += ex;
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  // Enters in the step its front crosses z = 4 (3.45 m at 0.1 m a step), leaves in the step its back passes z = 6.
  EXPECT_EQ(enterStep, 34);
  EXPECT_EQ(exitStep, 64);
}

// A pooled obstacle is moved by setting where it is; a body standing still must still notice it arrive.
TEST(Contacts, StaticTriggerMovedOntoABodyIsEntered) {
  PhysicsWorld world;
  ShapeId obstacle = AddBox(world, {0, 0, 100}, {1, 1, 1}, true);
  Mover m = AddSphereBody(world, {0, 0, 0}, 0.5f, false);
  world.Step(kDt);
  EXPECT_TRUE(world.Events().empty());
  world.SetShapePose(obstacle, {0, 0, 0.2f}, Quaternion::identity(), Vector3::one());
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerEnter, obstacle, m.shape), 1);
  world.SetShapePose(obstacle, {0, 0, 200}, Quaternion::identity(), Vector3::one());
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerExit, obstacle, m.shape), 1);
}

TEST(Contacts, DisablingEndsContactWithAnExitButDestroyingIsSilent) {
  PhysicsWorld world;
  ShapeId zone = AddBox(world, {0, 0, 0}, {4, 4, 4}, true);
  Mover m = AddSphereBody(world, {0, 0, 0}, 0.5f, false);
  world.Step(kDt);
  ASSERT_EQ(CountEvents(world, ContactEventType::TriggerEnter, zone, m.shape), 1);

  // Disabling the trigger: the exit arrives with the next step, and nothing more while disabled.
  world.SetShapeEnabled(zone, false);
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerExit, zone, m.shape), 1);
  world.Step(kDt);
  EXPECT_TRUE(world.Events().empty());
  // Enabling it again while still inside is a new enter.
  world.SetShapeEnabled(zone, true);
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerEnter, zone, m.shape), 1);

  // Disabling and enabling again between two steps still ends the old contact and starts a new one.
  world.SetShapeEnabled(zone, false);
  world.SetShapeEnabled(zone, true);
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerExit, zone, m.shape), 1);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerEnter, zone, m.shape), 1);

  // Switching the body off works the same way.
  world.SetBodyEnabled(m.body, false);
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerExit, zone, m.shape), 1);
  world.SetBodyEnabled(m.body, true);
  world.Step(kDt);
  EXPECT_EQ(CountEvents(world, ContactEventType::TriggerEnter, zone, m.shape), 1);

  world.DestroyShape(zone);
  world.Step(kDt);
  EXPECT_TRUE(world.Events().empty());
}

TEST(Contacts, ForgottenPairEndsWithoutAnExit) {
  PhysicsWorld world;
  ShapeId zone = AddBox(world, {0, 0, 0}, {4, 4, 4}, true);
  Mover m = AddSphereBody(world, {0, 0, 0}, 0.5f, false);
  world.Step(kDt);
  world.SetShapeEnabled(zone, false);  // queues the exit
  world.ForgetPair(zone, m.shape);     // its enter was never delivered, so neither is its exit
  world.Step(kDt);
  EXPECT_TRUE(world.Events().empty());
}

TEST(Contacts, PairsNeedABodyAndAnAllowedLayerPair) {
  PhysicsWorld world;
  // Two overlapping shapes without bodies never report.
  ShapeId staticZone = AddBox(world, {0, 0, 20}, {2, 2, 2}, true);
  ShapeId staticBlock = AddBox(world, {0, 0, 20}, {1, 1, 1});
  // A trigger on layer 8 and a wall on layer 9; the mover is on layer 3.
  ShapeId ignoredZone = AddBox(world, {0, 0, 5}, {2, 2, 0.5f}, true, 8);
  ShapeId ignoredWall = AddBox(world, {0, 0, 10}, {2, 2, 0.5f}, false, 9);
  Mover m = AddSphereBody(world, {0, 0, 0}, 0.4f, false);
  world.SetShapeLayer(m.shape, 3);
  world.IgnoreLayerCollision(3, 8);
  world.IgnoreLayerCollision(9, 3);
  EXPECT_TRUE(world.GetIgnoreLayerCollision(8, 3));
  EXPECT_FALSE(world.GetIgnoreLayerCollision(3, 4));
  world.SetVelocity(m.body, {0, 0, 10});
  int events = 0;
  for (int i = 0; i < 120; ++i) {
    world.Step(kDt);
    for (const ContactEvent& e : world.Events()) {
      ++events;
      // Only the mover's own pairs with the zone and the block at z = 20 are reported.
      EXPECT_TRUE(e.shapeA == m.shape || e.shapeB == m.shape);
      EXPECT_TRUE(e.shapeA == staticZone || e.shapeB == staticZone || e.shapeA == staticBlock ||
                  e.shapeB == staticBlock);
    }
  }
  // Through the ignored wall, then stopped a skin before the block's face at z = 19.5.
  EXPECT_NEAR(world.GetPosition(m.body).z, 19.5f - 0.4f - PhysicsWorld::kSkin, 1e-3f);
  EXPECT_EQ(events, 2);  // enters of the zone and of the block
  (void)ignoredZone;
  (void)ignoredWall;
}

TEST(Contacts, KinematicBodyTriggersButIsNotStoppedAndPushesDynamicBodies) {
  PhysicsWorld world;
  ShapeId zone = AddBox(world, {0, 0, 3}, {2, 2, 0.05f}, true);
  ShapeId wall = AddBox(world, {0, 0, 6}, {2, 2, 0.05f});
  BodyDef bd;
  bd.type = BodyType::Kinematic;
  BodyId pusher = world.CreateBody(bd);
  ShapeDef sd;
  sd.body = pusher;
  sd.size = {1, 1, 1};
  ShapeId pusherShape = world.CreateShape(sd);
  Mover ball = AddSphereBody(world, {0, 0, 10}, 0.5f, false);
  int zoneEnters = 0, wallContacts = 0, ballContacts = 0;
  for (int i = 1; i <= 60; ++i) {
    world.MovePosition(pusher, {0, 0, 0.25f * i});  // 12.5 m/s through the zone, the wall and up to the ball
    world.Step(kDt);
    zoneEnters += CountEvents(world, ContactEventType::TriggerEnter, zone, pusherShape);
    wallContacts += CountEvents(world, ContactEventType::CollisionEnter, wall, pusherShape);
    ballContacts += CountEvents(world, ContactEventType::CollisionEnter, ball.shape, pusherShape);
  }
  EXPECT_EQ(world.GetPosition(pusher).z, 15.0f);
  EXPECT_EQ(zoneEnters, 1);
  EXPECT_EQ(wallContacts, 0);  // a kinematic body and a static shape report nothing to each other
  EXPECT_EQ(ballContacts, 1);
  // The ball ends just ahead of the pusher's front face, moving at least as fast.
  EXPECT_GT(world.GetPosition(ball.body).z, 15.5f + 0.5f - 0.01f);
  EXPECT_GE(world.GetVelocity(ball.body).z, 12.5f - 1e-3f);
}

TEST(Contacts, TwoDynamicBodiesDoNotStayInsideEachOther) {
  PhysicsWorld world;
  Mover a = AddSphereBody(world, {0, 0, 0}, 0.5f, false);
  Mover b = AddSphereBody(world, {0, 0, 3}, 0.5f, false);
  world.SetVelocity(a.body, {0, 0, 10});
  for (int i = 0; i < 20; ++i) world.Step(kDt);
  float gap = world.GetPosition(b.body).z - world.GetPosition(a.body).z;
  EXPECT_GE(gap, 1.0f - 1e-3f);
  // Equal masses, inelastic: they share the momentum.
  EXPECT_NEAR(world.GetVelocity(a.body).z + world.GetVelocity(b.body).z, 10.0f, 1e-3f);
  EXPECT_NEAR(world.GetVelocity(b.body).z, 5.0f, 1e-3f);
}

}  // namespace
}  // namespace sky
