/*
 * Checks the built-in shapes and the Mesh index storage without opening a renderer. The shape test
 * runs one table of names and sizes through the same checks, with ExpectVec comparing components
 * within a tolerance and ExpectOutwardWinding walking the index list. The Mesh test edits one mesh
 * in sequence, so its later expectations rest on the earlier SetTriangles calls.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"

namespace sky {
namespace {

void ExpectVec(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Every triangle must face the way its vertex normals point, or the renderer culls the outside away.
void ExpectOutwardWinding(const Mesh& m) {
  const auto& v = m.vertices();
  const auto& n = m.normals();
  const auto& idx = m.indices();
  ASSERT_EQ(idx.size() % 3, 0u);
  int bad = 0;
  for (size_t t = 0; t < idx.size(); t += 3) {
    // The corner order decides the sign: (0,0,0), (0,1,0), (1,0,0) gives edges (0,1,0) and
    // (1,0,0), whose cross product is (0,0,-1).
    Vector3 face = Vector3::Cross(v[idx[t + 1]] - v[idx[t]], v[idx[t + 2]] - v[idx[t]]);
    // A collapsed triangle has a zero cross product, so its dot product would be 0 and count as
    // bad below.
    if (face.sqrMagnitude() < 1e-12f) continue;  // degenerate pole triangles
    Vector3 avg = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
    if (Vector3::Dot(face, avg) <= 0) ++bad;
  }
  EXPECT_EQ(bad, 0) << m.name();
}

TEST(Primitives, BuiltinShapesHaveTheExpectedSizesAndFaceOutward) {
  struct Case {
    const char* name;
    Vector3 size;
  };
  const Case cases[] = {
      {"Cube", {1, 1, 1}},     {"Sphere", {1, 1, 1}}, {"Capsule", {1, 2, 1}},
      {"Cylinder", {1, 2, 1}}, {"Plane", {10, 0, 10}}, {"Quad", {1, 1, 0}},
  };
  for (const Case& c : cases) {
    MeshPtr m = Primitives::Builtin(c.name);
    ASSERT_TRUE(m) << c.name;
    ExpectVec(m->bounds().center, Vector3::zero());
    ExpectVec(m->bounds().size(), c.size);
    // Must hold before ExpectOutwardWinding, which looks up normals by vertex index.
    ASSERT_EQ(m->normals().size(), m->vertices().size());
    ASSERT_EQ(m->uv().size(), m->vertices().size());
    for (const Vector3& n : m->normals()) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f) << c.name;
    ExpectOutwardWinding(*m);
  }
  // Compares the pointers, not the geometry: asking twice must give the same mesh.
  EXPECT_EQ(Primitives::Builtin("Cube"), Primitives::Builtin("Cube"));
  EXPECT_FALSE(Primitives::Builtin("Teapot"));
}

TEST(Primitives, BoxSizeAndQuadFacingTheCamera) {
  MeshPtr box = Primitives::Box({2, 4, 30});
  ExpectVec(box->bounds().size(), {2, 4, 30});
  // A quad faces a camera that looks down +z: its normal points back at it.
  MeshPtr quad = Primitives::Quad();
  for (const Vector3& n : quad->normals()) ExpectVec(n, Vector3::back());
}

TEST(Mesh, SubmeshesKeepTheirOwnTrianglesAndBadIndicesAreRejected) {
  Mesh m;
  m.set_name("two-part");
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}});
  EXPECT_TRUE(m.SetTriangles({0, 1, 2}, 0));
  EXPECT_TRUE(m.SetTriangles({1, 3, 2}, 1));
  EXPECT_TRUE(m.SetTriangles({2, 1, 0, 0, 1, 2}, 0));  // grows the first, the second must stay intact
  EXPECT_EQ(m.GetTriangles(0), (std::vector<uint32_t>{2, 1, 0, 0, 1, 2}));
  EXPECT_EQ(m.GetTriangles(1), (std::vector<uint32_t>{1, 3, 2}));
  ExpectVec(m.bounds().min(), {0, 0, 0});
  ExpectVec(m.bounds().max(), {5, 5, 5});

  LogCapture log;
  // Index 9 is past the four vertices, and the next call's two indices make no whole triangle;
  // each logs one error and leaves submesh 1 as it was.
  EXPECT_FALSE(m.SetTriangles({0, 1, 9}, 1));
  EXPECT_FALSE(m.SetTriangles({0, 1}, 1));
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
  EXPECT_EQ(m.GetTriangles(1), (std::vector<uint32_t>{1, 3, 2}));
}

}  // namespace
}  // namespace sky
