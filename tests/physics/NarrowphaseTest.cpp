/*
 * Checks distance, penetration, ray and sweep queries on boxes, spheres and capsules. Random pairs
 * from seeded generators are judged by geometric properties of the ShapeDistance result, not by
 * stored answers, while the ray cases use numbers worked out by hand. The sweep test moves the
 * shape by the returned fraction and measures the gap with ShapeDistance, so it relies on that
 * query being right. Normals are expected to point from the second shape to the first.
 */
#include <gtest/gtest.h>

#include "platform/physics/Narrowphase.h"
#include "tests/physics/TestRandom.h"

namespace sky {
namespace {

// How far a point lies outside a shape (negative inside), computed directly from the shape's definition.
float OutsideBy(const ShapeGeometry& g, Vector3 p) {
  if (g.type == ShapeType::Box) {
    Vector3 d = p - g.center;
    Vector3 out;
    // Starts at minus infinity because every l is negative inside the box and the largest one, the
    // nearest face, must win. With half extents of 1, an offset of (0.5, 0, 0) gives -0.5, -1, -1
    // and so -0.5; an offset of (2, 0.5, 0) leaves only x outside and gives 1.
    float inside = -Mathf::Infinity;
    for (int i = 0; i < 3; ++i) {
      float l = Mathf::Abs(Vector3::Dot(d, g.axis[i])) - g.halfExtents[i];
      out[i] = std::max(l, 0.0f);
      inside = std::max(inside, l);
    }
    return inside > 0.0f ? out.magnitude() : inside;
  }
  Vector3 ab = g.p1 - g.p0;
  // A segment of zero length counts as the point p0, which avoids dividing zero by zero.
  float t = ab.sqrMagnitude() > 0.0f ? Mathf::Clamp01(Vector3::Dot(p - g.p0, ab) / ab.sqrMagnitude()) : 0.0f;
  return (p - (g.p0 + ab * t)).magnitude() - g.radius;
}

ShapeGeometry RandomShape(test::TestRandom& rng, int kind, Vector3 at) {
  switch (kind) {
    case 0:
      return ShapeGeometry::Box(at, rng.Rotation(), {rng.Range(0.05f, 1.5f), rng.Range(0.05f, 1.5f), rng.Range(0.05f, 1.5f)});
    case 1:
      return ShapeGeometry::Sphere(at, rng.Range(0.05f, 1.0f));
    default: {
      // Turning the up vector gives a unit axis, so half is the true distance from the centre to
      // each segment end; the caps add the radius beyond that.
      Vector3 axis = rng.Rotation() * Vector3::up();
      float half = rng.Range(0.0f, 1.0f);
      return ShapeGeometry::Capsule(at - axis * half, at + axis * half, rng.Range(0.05f, 0.8f));
    }
  }
}

// For separated convex shapes the reported points bound the distance from above, and the gap between their
// projections on the reported normal bounds it from below; both agreeing proves the answer is the true one.
TEST(Narrowphase, SeparatedDistanceIsExactForEveryShapePair) {
  test::TestRandom rng(7);
  int separated = 0;
  for (int i = 0; i < 3000; ++i) {
    // The first kind changes with each case and the second with every third, so nine cases in a
    // row cover all ordered pairs: case 5 is a capsule against a sphere.
    int ka = i % 3, kb = (i / 3) % 3;
    // Far along the corridor, where coordinates are large.
    Vector3 base{rng.Range(-3, 3), rng.Range(-3, 3), 4000.0f + rng.Range(-3, 3)};
    // Near 4000 neighbouring floats are about 0.00024 apart, which is why the tolerances below are
    // millimetres and not micrometres.
    ShapeGeometry a = RandomShape(rng, ka, base + rng.InBox(2.5f));
    ShapeGeometry b = RandomShape(rng, kb, base + rng.InBox(2.5f));
    DistanceResult d = ShapeDistance(a, b);
    // Touching and overlapping pairs are left out, since the two bounds checked here hold for
    // separated shapes; the count after the loop makes sure enough cases remain.
    if (d.distance <= 1e-3f) continue;
    ++separated;
    SCOPED_TRACE(testing::Message() << "case " << i << " kinds " << ka << "," << kb);
    ASSERT_NEAR(d.normal.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(OutsideBy(a, d.pointA), 0.0f, 2e-3f);
    EXPECT_NEAR(OutsideBy(b, d.pointB), 0.0f, 2e-3f);
    EXPECT_NEAR((d.pointA - d.pointB).magnitude(), d.distance, 2e-3f);
    // Support is taken without the radius, so it is applied separately. For unit spheres at y = 5
    // and y = 0 with the normal up, aLow is 4 and bHigh is 1, a gap of 3.
    float aLow = Vector3::Dot(a.Support(-d.normal), d.normal) - a.radius;
    float bHigh = Vector3::Dot(b.Support(d.normal), d.normal) + b.radius;
    EXPECT_NEAR(aLow - bHigh, d.distance, 2e-3f);
  }
  EXPECT_GT(separated, 1000);
}

// Overlapping shapes: moving A along the normal by the reported depth must just separate them.
TEST(Narrowphase, PenetrationDepthSeparatesAlongNormal) {
  test::TestRandom rng(11);
  int overlapping = 0;
  for (int i = 0; i < 2000; ++i) {
    int ka = i % 3, kb = (i / 3) % 3;
    ShapeGeometry a = RandomShape(rng, ka, rng.InBox(0.6f));
    ShapeGeometry b = RandomShape(rng, kb, rng.InBox(0.6f));
    DistanceResult d = ShapeDistance(a, b);
    if (d.distance >= -1e-3f) continue;
    ++overlapping;
    SCOPED_TRACE(testing::Message() << "case " << i << " kinds " << ka << "," << kb);
    // The extra 2 mm absorbs rounding: a distance of -0.3 moves A by 0.302, which must leave a
    // gap.
    ShapeGeometry pushedOut = a.Translated(d.normal * (-d.distance + 2e-3f));
    EXPECT_GT(ShapeDistance(pushedOut, b).distance, 0.0f);
    // Half the depth must still overlap, so a depth reported at twice the needed push would fail.
    ShapeGeometry halfWay = a.Translated(d.normal * (-d.distance * 0.5f));
    EXPECT_LT(ShapeDistance(halfWay, b).distance, 0.0f);
  }
  EXPECT_GT(overlapping, 500);
}

TEST(Narrowphase, CapsuleLyingOnATileSeesTheFaceNotTheEdge) {
  // Two floor tiles side by side; a capsule lies along z right above their shared edge.
  ShapeGeometry tileA = ShapeGeometry::Box({0, -0.5f, 0.5f}, Quaternion::identity(), {2, 0.5f, 0.5f});
  ShapeGeometry tileB = ShapeGeometry::Box({0, -0.5f, 1.5f}, Quaternion::identity(), {2, 0.5f, 0.5f});
  // The segment spans z = 0.6 to 1.4 across the shared edge at z = 1. Its underside is at 0.5 -
  // 0.495 = 0.005 above the tiles, and the normal must be exactly vertical, as any z part would
  // act against sliding.
  ShapeGeometry capsule = ShapeGeometry::Capsule({0.3f, 0.5f, 0.6f}, {0.3f, 0.5f, 1.4f}, 0.495f);
  for (const ShapeGeometry* tile : {&tileA, &tileB}) {
    DistanceResult d = ShapeDistance(capsule, *tile);
    EXPECT_EQ(d.normal.x, 0.0f);
    EXPECT_EQ(d.normal.z, 0.0f);
    EXPECT_EQ(d.normal.y, 1.0f);
    EXPECT_NEAR(d.distance, 0.005f, 1e-6f);
  }
}

// The expected distance and normal are compared only when hits is true.
struct RayCase {
  const char* name;
  ShapeGeometry shape;
  Vector3 origin, dir;
  float maxDistance;
  bool hits;
  float distance;
  Vector3 normal;
};

TEST(Narrowphase, RaysAgainstEachShape) {
  const Quaternion turned = Quaternion::Euler(0, 45, 0);
  // Half extents of diag turned by 45 degrees put a vertical edge of the box at z = 4 for x = 0.
  // The slanted face recedes one for one, so the ray at x = 0.2 meets it at 4.2.
  const float diag = std::sqrt(2.0f) * 0.5f;
  const RayCase cases[] = {
      {"box face", ShapeGeometry::Box({0, 0, 5}, Quaternion::identity(), {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
      {"box too far", ShapeGeometry::Box({0, 0, 5}, Quaternion::identity(), {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 3.9f, false, 0, {}},
      {"box beside", ShapeGeometry::Box({0, 0, 5}, Quaternion::identity(), {1, 1, 1}), {1.5f, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"box from inside", ShapeGeometry::Box({0, 0, 0}, Quaternion::identity(), {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"turned box face", ShapeGeometry::Box({0, 0, 5}, turned, {diag, 1, diag}), {0.2f, 0, 0}, {0, 0, 1}, 10, true, 4.2f, {diag, 0, -diag}},
      {"sphere", ShapeGeometry::Sphere({0, 0, 5}, 1), {0, 0, 0}, {0, 0, 1}, 10, true, 4, {0, 0, -1}},
      {"sphere grazed off", ShapeGeometry::Sphere({0, 1.01f, 5}, 1), {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"sphere behind", ShapeGeometry::Sphere({0, 0, -5}, 1), {0, 0, 0}, {0, 0, 1}, 10, false, 0, {}},
      {"capsule side", ShapeGeometry::Capsule({0, -1, 5}, {0, 1, 5}, 0.5f), {0, 0.5f, 0}, {0, 0, 1}, 10, true, 4.5f, {0, 0, -1}},
      {"capsule cap", ShapeGeometry::Capsule({0, 0, 5}, {0, 0, 7}, 0.5f), {0, 0, 0}, {0, 0, 1}, 10, true, 4.5f, {0, 0, -1}},
      {"capsule from inside", ShapeGeometry::Capsule({0, 0, -1}, {0, 0, 1}, 0.5f), {0, 0, 0}, {0, 1, 0}, 10, false, 0, {}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -1, so a hit that leaves t unwritten fails the distance check.
    float t = -1;
    Vector3 n;
    bool hit = RayShape(c.shape, c.origin, c.dir, c.maxDistance, t, n);
    ASSERT_EQ(hit, c.hits);
    if (!hit) continue;
    EXPECT_NEAR(t, c.distance, 1e-4f);
    EXPECT_NEAR(n.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(n.y, c.normal.y, 1e-4f);
    EXPECT_NEAR(n.z, c.normal.z, 1e-4f);
  }
}

TEST(Narrowphase, CastStopsAtTargetSeparationAndIgnoresMovingAway) {
  ShapeGeometry wall = ShapeGeometry::Box({0, 0, 10}, Quaternion::Euler(0, 30, 0), {3, 3, 0.025f});
  ShapeGeometry ball = ShapeGeometry::Sphere({0, 0, 0}, 0.5f);
  CastResult r;
  // The fraction is a share of the 20 m displacement. The tilted wall needs (10 - z) * cos 30 =
  // 0.5 + 0.025 + 0.005, so the ball stops near z = 9.388, a fraction of about 0.469.
  ASSERT_TRUE(CastShape(ball, {0, 0, 20}, wall, 0.005f, 1.0f, r));
  ShapeGeometry atHit = ball.Translated({0, 0, 20 * r.fraction});
  float gap = ShapeDistance(atHit, wall).distance;
  EXPECT_GE(gap, 0.005f - 1e-4f);
  // The sweep may stop up to 0.6 mm early but only 0.1 mm too close.
  EXPECT_LE(gap, 0.005f + 6e-4f);
  EXPECT_FALSE(CastShape(ball, {0, 0, -20}, wall, 0.005f, 1.0f, r));
  // Resting on the wall's gap and sliding along it is free.
  ShapeGeometry resting = ShapeGeometry::Sphere({0, 0, 9.47f}, 0.5f);
  ShapeGeometry flatWall = ShapeGeometry::Box({0, 0, 10}, Quaternion::identity(), {3, 3, 0.025f});
  // The ball's front is at 9.97 and the wall's face at 9.975, so the gap already equals the
  // target; sideways motion doesn't shrink it and must not count as a hit.
  EXPECT_FALSE(CastShape(resting, {1, 0, 0}, flatWall, 0.005f, 1.0f, r));
}

}  // namespace
}  // namespace sky
