/*
 * Checks the ray, cast and overlap queries of a physics world in two ways: on a short row of boxes
 * whose answers can be worked out by hand, and on a crowded random world whose answers come from a
 * slow scan. The fixture builds the row afresh for each of its tests, so one test may disable
 * shapes or change settings without touching the next. The last test fills a world of its own and
 * puts the same questions to the world and to a scan that measures shapes one by one. Its random
 * numbers are seeded, so a failing query index can be run again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/Narrowphase.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/physics/TestRandom.h"

namespace sky {
namespace {

// The size is the full extent, not the half extent the cast and overlap queries take. A depth of
// 0.5 at z = 3 therefore spans 2.75 to 3.25, which is where the expected distances come from.
ShapeId AddBox(PhysicsWorld& world, Vector3 center, Vector3 size, int layer = 0, bool trigger = false,
               Quaternion rotation = Quaternion::identity()) {
  ShapeDef def;
  def.position = center;
  def.rotation = rotation;
  def.size = size;
  def.layer = layer;
  def.isTrigger = trigger;
  return world.CreateShape(def);
}

constexpr auto kUseGlobal = QueryTriggerInteraction::UseGlobal;

class QueriesTest : public ::testing::Test {
 protected:
  // The boxes are created in order of z, and the overlap test leans on that when it expects
  // results in shape order. Their near faces lie at 2.75, 5.75, 8.75 and 11.75.
  void SetUp() override {
    // Along +z from the origin: a trigger at 3, a layer-5 box at 6, a default box at 9, a layer-5 box at 12.
    trigger = AddBox(world, {0, 0, 3}, {2, 2, 0.5f}, 0, true);
    near5 = AddBox(world, {0, 0, 6}, {2, 2, 0.5f}, 5);
    middle = AddBox(world, {0, 0, 9}, {2, 2, 0.5f});
    far5 = AddBox(world, {0, 0, 12}, {2, 2, 0.5f}, 5);
  }
  PhysicsWorld world;
  ShapeId trigger, near5, middle, far5;
};

TEST_F(QueriesTest, RaycastReportsTheNearestHitThatPassesMaskAndTriggerChoice) {
  struct Case {
    const char* name;
    uint32_t mask;
    QueryTriggerInteraction triggers;
    bool globalHitsTriggers;
    float maxDistance;
    ShapeId* expected;  // nullptr: no hit
    float distance;
  };
  // The global switch counts only under UseGlobal: Ignore skips the trigger with the switch on,
  // and Collide hits it with the switch off. The layer 5 rows pass the trigger by because it is on
  // layer 0. The short ray ends at 5.7, 0.05 before near5's face.
  const Case cases[] = {
      {"everything, triggers by default", kAllLayers, kUseGlobal, true, 100, &trigger, 2.75f},
      {"triggers off globally", kAllLayers, kUseGlobal, false, 100, &near5, 5.75f},
      {"triggers ignored", kAllLayers, QueryTriggerInteraction::Ignore, true, 100, &near5, 5.75f},
      {"triggers asked for", kAllLayers, QueryTriggerInteraction::Collide, false, 100, &trigger, 2.75f},
      {"default layer only", 1u << 0, QueryTriggerInteraction::Ignore, true, 100, &middle, 8.75f},
      {"layer 5 only", 1u << 5, kUseGlobal, true, 100, &near5, 5.75f},
      {"too short", kAllLayers, QueryTriggerInteraction::Ignore, true, 5.7f, nullptr, 0},
      {"infinite", 1u << 5, kUseGlobal, true, Mathf::Infinity, &near5, 5.75f},
      {"empty mask", 0, kUseGlobal, true, 100, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch belongs to the world and outlives a query, so each row sets it anew.
    world.set_queriesHitTriggers(c.globalHitsTriggers);
    ShapeHit hit;
    // The ray runs off the boxes' axis so that the hit point has to keep the ray's own x and y; a
    // point taken from the box's centre would fail.
    bool found = world.Raycast({0.3f, -0.2f, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.triggers, hit);
    ASSERT_EQ(found, c.expected != nullptr);
    // A row without a hit has a null expected pointer, which the checks below would dereference.
    if (!found) continue;
    EXPECT_EQ(hit.shape, *c.expected);
    EXPECT_FLOAT_EQ(hit.distance, c.distance);
    EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
    EXPECT_EQ(hit.point, Vector3(0.3f, -0.2f, c.distance));
  }
}

TEST_F(QueriesTest, DisabledShapesAndShapesTheRayStartsInAreNotHit) {
  // The backward ray further down would otherwise pass through the trigger as a fourth hit.
  world.SetShapeEnabled(trigger, false);
  ShapeHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 6}, {0, 0, 1}, 100, kAllLayers, kUseGlobal, hit));
  EXPECT_EQ(hit.shape, middle);  // starts inside near5
  world.SetShapeEnabled(middle, false);
  ASSERT_TRUE(world.Raycast({0, 0, 6}, {0, 0, 1}, 100, kAllLayers, kUseGlobal, hit));
  EXPECT_EQ(hit.shape, far5);

  std::vector<ShapeHit> all;
  // Enabling a shape again must bring it back into queries, as the count of 3 below shows.
  world.SetShapeEnabled(middle, true);
  // Hits come nearest first, here the reverse of creation order: the far faces at 12.25, 9.25 and
  // 6.25 are 7.75, 10.75 and 13.75 from the start.
  EXPECT_EQ(world.RaycastAll({0, 0, 20}, {0, 0, -1}, 100, kAllLayers, kUseGlobal, all), 3);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].shape, far5);
  EXPECT_EQ(all[1].shape, middle);
  EXPECT_EQ(all[2].shape, near5);
}

TEST_F(QueriesTest, BoxCastFindsTheNearestFaceAndReportsStartingOverlapAtZero) {
  ShapeHit hit;
  // Half extents 0.5: the box's front face reaches near5's face (z = 5.75) after 5.25 m.
  ASSERT_TRUE(world.BoxCast({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, Quaternion::identity(), 100, 1u << 5,
                            kUseGlobal, hit));
  EXPECT_EQ(hit.shape, near5);
  EXPECT_NEAR(hit.distance, 5.25f, 1e-5f);
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
  EXPECT_NEAR(hit.point.z, 5.75f, 1e-5f);

  // Turned 45 degrees, its leading edge reaches the face sooner: at 5.75 - 0.5 * sqrt(2).
  ASSERT_TRUE(world.BoxCast({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, Quaternion::Euler(0, 45, 0), 100, 1u << 5,
                            kUseGlobal, hit));
  // The turned box reaches 0.707 ahead of its centre instead of 0.5, so it touches after about
  // 5.043. The tolerance is wider than for the aligned box.
  EXPECT_NEAR(hit.distance, 5.75f - 0.5f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

  // A sphere cast behaves the same way for round shapes.
  ASSERT_TRUE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100, 1u << 5, kUseGlobal, hit));
  EXPECT_NEAR(hit.distance, 5.25f, 1e-3f);

  // Starting inside: distance 0, normal against the cast, point at the cast's centre.
  ASSERT_TRUE(world.BoxCast({0, 0, 6.2f}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, Quaternion::identity(), 100, 1u << 5,
                            kUseGlobal, hit));
  // The cast box spans z 5.7 to 6.7 at its start and near5 spans 5.75 to 6.25, so they overlap
  // before any movement.
  EXPECT_EQ(hit.shape, near5);
  EXPECT_EQ(hit.distance, 0.0f);
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
  EXPECT_EQ(hit.point, Vector3(0, 0, 6.2f));

  // Passing beside everything.
  EXPECT_FALSE(world.BoxCast({3, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, Quaternion::identity(), 100, kAllLayers,
                             kUseGlobal, hit));
}

TEST_F(QueriesTest, OverlapsListTouchingShapesInShapeOrder) {
  std::vector<ShapeId> found;
  // The sphere spans 6.2 to 8.8 and reaches 0.05 into near5, which ends at 6.25, and into middle,
  // which begins at 8.75.
  EXPECT_EQ(world.OverlapSphere({0, 0, 7.5f}, 1.3f, kAllLayers, kUseGlobal, found), 2);
  EXPECT_EQ(found, (std::vector<ShapeId>{near5, middle}));
  // With radius 1.2 it spans 6.3 to 8.7 and misses both by 0.05.
  EXPECT_EQ(world.OverlapSphere({0, 0, 7.5f}, 1.2f, kAllLayers, kUseGlobal, found), 0);
  // Half a depth of 1.6 spans 2.9 to 6.1, which touches the trigger's end at 3.25 and near5's
  // start at 5.75.
  EXPECT_EQ(world.OverlapBox({0, 0, 4.5f}, {0.5f, 0.5f, 1.6f}, Quaternion::identity(), kAllLayers, kUseGlobal, found),
            2);
  EXPECT_EQ(found, (std::vector<ShapeId>{trigger, near5}));
  EXPECT_EQ(world.OverlapBox({0, 0, 4.5f}, {0.5f, 0.5f, 1.6f}, Quaternion::identity(), kAllLayers,
                             QueryTriggerInteraction::Ignore, found),
            1);
  // The vector still held two ids from the call before, so a query replaces its contents instead
  // of appending.
  EXPECT_EQ(found, (std::vector<ShapeId>{near5}));
}

// The z-sorted broadphase prunes what queries look at. Against a scan of every shape, it must never lose the
// nearest hit, whatever the direction: along the corridor, backwards, across it, or straight up.
TEST(QueriesBroadphase, PrunedQueriesAgreeWithAScanOfEveryShape) {
  PhysicsWorld world;
  test::TestRandom rng(3);
  for (int i = 0; i < 900; ++i) {
    ShapeDef def;
    def.type = static_cast<ShapeType>(i % 3);
    def.position = {rng.Range(-6, 6), rng.Range(-6, 6), rng.Range(0, 600)};
    // Every fourth shape is turned. As 3 and 4 share no factor, each of the three types occurs
    // both turned and aligned.
    def.rotation = i % 4 == 0 ? rng.Rotation() : Quaternion::identity();
    def.size = {rng.Range(0.2f, 3), rng.Range(0.2f, 3), rng.Range(0.2f, 3)};
    def.radius = rng.Range(0.1f, 1.0f);
    def.height = rng.Range(0.5f, 3.0f);
    def.direction = i % 3;
    world.CreateShape(def);
  }
  // A few shapes longer than a stretch of corridor, and a few on bodies.
  AddBox(world, {-8, 0, 300}, {1, 1, 600});
  AddBox(world, {8, 0, 300}, {1, 1, 500});
  for (int i = 0; i < 6; ++i) {
    BodyDef bd;
    bd.position = {rng.Range(-4, 4), rng.Range(-4, 4), rng.Range(0, 600)};
    ShapeDef sd;
    sd.body = world.CreateBody(bd);
    sd.type = ShapeType::Capsule;
    world.CreateShape(sd);
  }

  // The scan needs no mask or trigger choice, because the queries it is held against use
  // kAllLayers and the test asks for no trigger shapes.
  auto scanRay = [&](Vector3 o, Vector3 d, float maxDistance, ShapeHit& best) {
    bool found = false;
    // The test creates 908 shapes, so 1000 slots cover them all; unused slots give a null id and
    // are skipped.
    for (int32_t i = 0; i < 1000; ++i) {
      ShapeId id = world.ShapeAt(i);
      if (id.IsNull()) continue;
      float t;
      Vector3 n;
      // The found flag is tested first so that the caller's unset distance is not compared.
      if (RayShape(*world.GetShapeGeometry(id), o, d, maxDistance, t, n) && (!found || t < best.distance)) {
        found = true;
        best.shape = id;
        best.distance = t;
      }
    }
    return found;
  };
  auto scanCast = [&](const ShapeGeometry& cast, Vector3 d, float maxDistance, ShapeHit& best) {
    bool found = false;
    for (int32_t i = 0; i < 1000; ++i) {
      ShapeId id = world.ShapeAt(i);
      if (id.IsNull()) continue;
      const ShapeGeometry& g = *world.GetShapeGeometry(id);
      float t;
      CastResult r;
      // Overlap at the start is settled first and counts as distance 0, the rule the box cast test
      // sets. Otherwise the cast covers the whole path and its fraction is scaled back: 0.25 of 60
      // m is 15 m.
      if (ShapeDistance(cast, g).distance <= 0.0f)
        t = 0.0f;
      else if (CastShape(cast, d * maxDistance, g, 0.0f, 1.0f, r))
        t = r.fraction * maxDistance;
      else
        continue;
      if (!found || t < best.distance) {
        found = true;
        best.shape = id;
        best.distance = t;
      }
    }
    return found;
  };

  const Vector3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    Vector3 o{rng.Range(-7, 7), rng.Range(-7, 7), rng.Range(-20, 620)};
    // Even queries take i / 2 so that 0, 2, 4 and 6 reach all four directions; i % 4 alone would
    // reach only two of them. Odd queries point anywhere.
    Vector3 d = (i % 2 == 0 ? directions[(i / 2) % 4] : rng.Rotation() * Vector3::forward()).normalized();
    float maxDistance = i % 5 == 0 ? Mathf::Infinity : rng.Range(1, 80);
    SCOPED_TRACE(testing::Message() << "query " << i);
    ShapeHit got, want;
    bool hitGot = world.Raycast(o, d, maxDistance, kAllLayers, kUseGlobal, got);
    // The scan gets a large finite length in place of infinity, still far beyond the 600 m of
    // corridor.
    bool hitWant = scanRay(o, d, std::min(maxDistance, 1e6f), want);
    ASSERT_EQ(hitGot, hitWant);
    if (hitGot) {
      ++hits;
      // Same hit; grazing rays far down the corridor stretch float rounding of a face into a millimetre.
      EXPECT_NEAR(got.distance, want.distance, 1e-3f);
    }
    Quaternion turn = i % 3 == 2 ? rng.Rotation() : Quaternion::identity();
    Vector3 half{0.3f, 0.6f, 0.25f};
    // Sphere, aligned box and turned box take turns as i % 3 is 0, 1 or 2, and must match the
    // shape given to the world below.
    ShapeGeometry cast = i % 3 == 0 ? ShapeGeometry::Sphere(o, 0.4f) : ShapeGeometry::Box(o, turn, half);
    // The scan multiplies the direction by this length, and infinity times a zero component would
    // be NaN, so it must be finite.
    float castDistance = std::min(maxDistance, 60.0f);
    bool castGot = i % 3 == 0 ? world.SphereCast(o, 0.4f, d, castDistance, kAllLayers, kUseGlobal, got)
                              : world.BoxCast(o, half, d, turn, castDistance, kAllLayers, kUseGlobal, got);
    bool castWant = scanCast(cast, d, castDistance, want);
    ASSERT_EQ(castGot, castWant) << "shape " << got.shape.index << " at " << got.distance << " type "
                                 << (int)world.GetShapeType(got.shape) << " aligned "
                                 << world.GetShapeGeometry(got.shape)->aligned << " cast " << i % 3 << " o " << o.x << "," << o.y << "," << o.z << " d " << d.x
                                 << "," << d.y << "," << d.z;
    if (castGot) {
      // Only distances are compared, since two shapes at nearly the same distance may be named in
      // either order.
      EXPECT_NEAR(got.distance, want.distance, 2e-3f);
    }
  }
  EXPECT_GT(hits, 300);  // the comparison is not vacuous
}

}  // namespace
}  // namespace sky
