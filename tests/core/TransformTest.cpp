// Transforms: local and world poses through a hierarchy, re-parenting, Euler angles and directions.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Each test builds a small hierarchy through GameObject::Create, writes a pose through one setter
// and reads it back through other getters, so local and world values check each other. ExpectNear
// compares vectors component by component with an absolute tolerance, since rotations leave small
// rounding errors. Quaternions are compared by their dot product instead, and world versions for
// inequality or equality alone.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

using TransformTest = test::EngineTest;

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
  auto* p = GameObject::Create("p")->transform();
  auto* c = GameObject::Create("c", p)->transform();
  p->set_position({1, 0, 0});
  p->set_rotation(Quaternion::Euler(0, 90, 0));
  p->set_localScale({2, 2, 2});
  c->set_localPosition({0, 0, 1});
  // The local offset is scaled first, (0,0,1) to (0,0,2), then turned to (2,0,0), then moved by
  // the parent's (1,0,0).
  ExpectNear(c->position(), {3, 0, 0});  // +z of a parent turned 90 degrees about y points along +x
  ExpectNear(c->forward(), {1, 0, 0});
  c->set_position({1, 0, -4});
  // The way back undoes these steps in reverse: the offset (0,0,-4) turns into (4,0,0), and
  // dividing by the scale 2 gives (2,0,0).
  ExpectNear(c->localPosition(), {2, 0, 0});  // world -z is the parent's +x
  ExpectNear(c->lossyScale(), {2, 2, 2});
}

TEST_F(TransformTest, ReparentKeepsOrResetsTheWorldPose) {
  auto* a = GameObject::Create("a")->transform();
  auto* b = GameObject::Create("b")->transform();
  a->set_position({5, 0, 0});
  b->set_position({0, 0, 10});
  b->SetParent(a, true);
  ExpectNear(b->position(), {0, 0, 10});
  ExpectNear(b->localPosition(), {-5, 0, 10});
  b->SetParent(nullptr, true);
  b->set_localPosition({1, 1, 1});
  b->SetParent(a, false);
  // With false the local position (1,1,1) is kept, so the parent's (5,0,0) is added to it.
  ExpectNear(b->position(), {6, 1, 1});
  EXPECT_EQ(a->childCount(), 1);
  EXPECT_EQ(a->Find("b"), b);
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
  const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 99, 0}, {10, 20, 30}, {350, 45, 270}, {0, 270, 0}};
  for (Vector3 e : cases) {
    Quaternion q = Quaternion::Euler(e);
    Quaternion back = Quaternion::Euler(q.eulerAngles());
    // q and -q are the same rotation, hence the absolute value. Angles are not compared because
    // different Euler triples can describe one rotation.
    EXPECT_GT(std::fabs(Quaternion::Dot(q, back)), 0.9999f) << e.x << "," << e.y << "," << e.z;
  }
  ExpectNear(Quaternion::Euler(0, 90, 0).eulerAngles(), {0, 90, 0}, 1e-3f);
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTarget) {
  auto* t = GameObject::Create("t")->transform();
  t->set_position({0, 0, 0});
  t->LookAt(Vector3{0, 0, -5});
  ExpectNear(t->forward(), {0, 0, -1});
  t->LookAt(Vector3{3, 0, 0});
  ExpectNear(t->forward(), {1, 0, 0});
  ExpectNear(t->up(), {0, 1, 0});
}

TEST_F(TransformTest, WorldVersionChangesWhenAnAncestorMoves) {
  auto* p = GameObject::Create("p")->transform();
  auto* c = GameObject::Create("c", p)->transform();
  uint32_t v = c->worldVersion();
  p->set_position({0, 1, 0});
  EXPECT_NE(c->worldVersion(), v);
  v = c->worldVersion();
  (void)c->position();
  // Reading a pose must not count as a move, or code that compares versions would see changes that
  // did not happen.
  EXPECT_EQ(c->worldVersion(), v);
}

}  // namespace
}  // namespace sky
