// Blob shadows over a real floor collider: a blob lies on the floor right under the avatar and shrinks and fades
// as it climbs, one blob covers a whole multi-part obstacle, and the shadow mode swaps blobs for the light's map.
#include <gtest/gtest.h>

#include "game/run/BlobShadows.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EngineFixture.h"

namespace skyvane::test {
namespace {

// Puts unit cubes over a flat floor, gives the blob component a frame, and reads back the list of
// blobs it shows, looked up by caster. The two layers here are the ones the tests expect a blob
// from; a cube on layer 0 gets none. The shadow mode is static and outlives a test, so the fixture
// sets it to Blob both before building the scene and on the way out. After a move or a mode change
// a test needs a Step, or a direct LateUpdate, before the list is up to date.
constexpr int kPlayer = 8, kObstacles = 9;

class BlobShadowsTest : public sky::test::EngineTest {
 protected:
  BlobShadowsTest() {
    BlobShadows::SetMode(ShadowMode::Blob);
    sky::GameObject* floor = sky::GameObject::Create("Floor");
    floor->transform()->set_position({0, -0.5f, 0});
    // One unit high and centred at -0.5, the box has its top at y 0; it reaches from -4 to 4 in x,
    // which is why an avatar at x 20 has no floor under it.
    floor->AddComponent<sky::BoxCollider>()->set_size({8, 1, 100});
    sky::GameObject* sun = sky::GameObject::Create("Sun");
    light = sun->AddComponent<sky::Light>();
    light->shadows = true;
    avatar = Part("Avatar", nullptr, kPlayer, {0, 0.5f, 10});
    blobs = sky::GameObject::Create("Blobs")->AddComponent<BlobShadows>();
  }
  ~BlobShadowsTest() override { BlobShadows::SetMode(ShadowMode::Blob); }

  // A unit cube on a layer, under a parent or at the top.
  static sky::GameObject* Part(const char* name, sky::GameObject* parent, int layer, sky::Vector3 at) {
    sky::GameObject* go = parent ? sky::GameObject::Create(name, parent->transform()) : sky::GameObject::Create(name);
    go->set_layer(layer);
    // Set in world space after parenting, so a child's numbers are not added to its parent's.
    go->transform()->set_position(at);
    go->AddComponent<sky::MeshFilter>()->set_sharedMesh(sky::Primitives::Builtin("Cube"));
    go->AddComponent<sky::MeshRenderer>();
    return go;
  }

  const BlobShadows::Shown* BlobOf(sky::GameObject* caster) const {
    for (int i = 0; i < blobs->shownCount(); ++i)
      if (blobs->shown(i).caster == caster->transform()) return &blobs->shown(i);
    return nullptr;
  }

  sky::Light* light = nullptr;
  sky::GameObject* avatar = nullptr;
  BlobShadows* blobs = nullptr;
};

TEST_F(BlobShadowsTest, ABlobSitsUnderTheAvatarAndShrinksAndFadesAsItClimbs) {
  struct Row {
    float underside;  // height of the avatar's underside over the floor
  };
  const Row rows[] = {{0.0f}, {1.5f}, {3.5f}, {6.0f}};
  // Starting values above any real ones, so the first row passes its comparison and each later row
  // is held against the one before.
  float lastDiameter = 1e9f, lastAlpha = 2.0f;
  for (const Row& row : rows) {
    avatar->transform()->set_position({1.5f, row.underside + 0.5f, 10});
    Step();
    const BlobShadows::Shown* blob = BlobOf(avatar);
    ASSERT_NE(blob, nullptr) << "at " << row.underside << " m";
    EXPECT_NEAR(blob->position.x, 1.5f, 1e-4f);
    EXPECT_NEAR(blob->position.z, 10.0f, 1e-4f);
    EXPECT_GT(blob->position.y, 0.0f) << "just above the floor, not in it";
    EXPECT_LT(blob->position.y, 0.1f);
    EXPECT_LT(blob->diameter, lastDiameter) << "smaller at " << row.underside << " m";
    EXPECT_LT(blob->alpha, lastAlpha) << "lighter at " << row.underside << " m";
    lastDiameter = blob->diameter;
    lastAlpha = blob->alpha;
  }
  // The cube's centre at fadeHeight + 1 leaves its underside half a unit above the limit.
  avatar->transform()->set_position({1.5f, blobs->fadeHeight + 1.0f, 10});
  Step();
  EXPECT_EQ(BlobOf(avatar), nullptr) << "gone above the fade height";
  avatar->transform()->set_position({20.0f, 1.0f, 10});
  Step();
  EXPECT_EQ(BlobOf(avatar), nullptr) << "no floor under it, no blob";
}

TEST_F(BlobShadowsTest, OneBlobCoversAMultiPartObstacleAndASteadyFrameAllocatesNothing) {
  sky::GameObject* holder = sky::GameObject::Create("Pool");  // a holder on another layer keeps obstacles apart
  sky::GameObject* body = Part("Body", holder, kObstacles, {-2, 2, 20});
  Part("Blade", body, kObstacles, {-1, 2, 20});
  sky::GameObject* other = Part("Other", holder, kObstacles, {2, 0.5f, 30});
  Part("Scenery", nullptr, 0, {0, 3, 5});  // not a caster layer
  Step();
  EXPECT_EQ(blobs->shownCount(), 3) << "avatar, body with its blade, the other obstacle";
  const BlobShadows::Shown* bodyBlob = BlobOf(body);
  ASSERT_NE(bodyBlob, nullptr);
  // The cubes span x -2.5 to -1.5 and -1.5 to -0.5: together 2 wide, with the middle at -1.5.
  EXPECT_NEAR(bodyBlob->position.x, -1.5f, 1e-4f) << "centred under both parts";
  EXPECT_GT(bodyBlob->diameter, 2.0f) << "as wide as both parts";
  ASSERT_NE(BlobOf(other), nullptr);

  // The blobs' own frame work, apart from the rest of the engine's frame.
  const uint64_t before = sky::test::AllocationCount();
  for (int i = 0; i < 30; ++i) {
    // The avatar rises from 0.5 to 3.4 over the rounds, so its blob has to be worked out anew and
    // the unchanged count is not that of an idle frame.
    avatar->transform()->set_position({0, 0.5f + 0.1f * static_cast<float>(i), 10});
    blobs->LateUpdate();
  }
  EXPECT_EQ(sky::test::AllocationCount(), before);
}

TEST_F(BlobShadowsTest, TheModeChoosesBlobsTheShadowMapOrNothing) {
  struct Row {
    ShadowMode mode;
    bool blobs, map;
  };
  // Blob comes round again at the end to show that a switch to None can be undone.
  for (const Row& row : {Row{ShadowMode::Blob, true, false}, Row{ShadowMode::ShadowMap, false, true},
                         Row{ShadowMode::None, false, false}, Row{ShadowMode::Blob, true, false}}) {
    BlobShadows::SetMode(row.mode);
    Step();
    EXPECT_EQ(blobs->shownCount() > 0, row.blobs) << static_cast<int>(row.mode);
    EXPECT_EQ(light->shadows, row.map) << static_cast<int>(row.mode);
  }
  EXPECT_EQ(BlobShadows::ParseMode("map"), ShadowMode::ShadowMap);
  EXPECT_EQ(BlobShadows::ParseMode("blob"), ShadowMode::Blob);
  EXPECT_EQ(BlobShadows::ParseMode("none"), ShadowMode::None);
  // The match is by exact case; a name it does not know gives no mode rather than a default.
  EXPECT_EQ(BlobShadows::ParseMode("Blob"), std::nullopt);
}

}  // namespace
}  // namespace skyvane::test
