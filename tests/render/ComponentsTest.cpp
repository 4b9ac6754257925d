// Render components on a headless engine: exact world bounds, shared versus own materials, cameras, culling,
// and glTF models built into object trees through the resource loader.
#include <gtest/gtest.h>

#include "platform/core/Core.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

// Compares each axis on its own with an absolute tolerance, so a failure names the axis that is
// off.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class RenderComponents : public test::EngineTest {
 protected:
  // Position, rotation and scale are local, so with a parent they are relative to it. The built-in
  // cube is one unit wide, which makes the scale the box's size in its own axes. Every box gets
  // the same material object, which the material tests depend on.
  MeshRenderer* Box(const char* name, Vector3 pos, Quaternion rot, Vector3 scale, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->set_localPosition(pos);
    go->transform()->set_localRotation(rot);
    go->transform()->set_localScale(scale);
    go->AddComponent<MeshFilter>()->set_sharedMesh(Primitives::Builtin("Cube"));
    auto* r = go->AddComponent<MeshRenderer>();
    r->set_sharedMaterial(shared);
    return r;
  }
  // GoogleTest builds a new fixture for each test, so a colour or value set on this material does
  // not carry over to the next one.
  MaterialPtr shared = std::make_shared<Material>(Shader::Find("Standard"));
};

TEST_F(RenderComponents, WorldBoundsFollowRotationScaleAndParents) {
  // A patch 30 long turned a quarter round lies 30 wide; what the track measures must be exact.
  MeshRenderer* turned = Box("turned", {10, 0, 5}, Quaternion::Euler(0, 90, 0), {2, 1, 30});
  ExpectNear(turned->bounds().center, {10, 0, 5});
  // A quarter turn about the vertical axis swaps x and z: {2, 1, 30} becomes {30, 1, 2}.
  ExpectNear(turned->bounds().size(), {30, 1, 2});

  MeshRenderer* diagonal = Box("diagonal", {}, Quaternion::Euler(0, 45, 0), {1, 1, 1});
  // A unit square turned by 45 degrees spans its own diagonal, about 1.414, along both x and z.
  // The height does not change.
  ExpectNear(diagonal->bounds().size(), {std::sqrt(2.0f), 1, std::sqrt(2.0f)});

  GameObject* patch = GameObject::Create("Patch");
  patch->transform()->set_position({0, 0, 100});
  patch->transform()->set_localScale({1, 1, 2});
  MeshRenderer* child = Box("floor", {0, -1, 3}, Quaternion::identity(), {8, 0.2f, 20}, patch->transform());
  // Only the parent's z scale differs from one, so the length is 20 * 2 = 40 and the other sides
  // keep their size.
  ExpectNear(child->bounds().size(), {8, 0.2f, 40});
  // The parent's scale stretches the child's offset too: z is 100 + 2 * 3 = 106.
  ExpectNear(child->bounds().center, {0, -1, 106});
  // The centre less half the size: 0 - 4, -1 - 0.1 and 106 - 20.
  ExpectNear(child->bounds().min(), {-4, -1.1f, 86});

  // Moving the parent moves the bounds at once, with no frame in between.
  patch->transform()->set_position({0, 0, 200});
  // The parent's new z of 200 plus the same stretched offset of 6.
  EXPECT_NEAR(child->bounds().center.z, 206, 1e-3f);
}

TEST_F(RenderComponents, OwnMaterialIsCopiedOnFirstAccessAndLeavesTheSharedOneAlone) {
  shared->SetColor(Color::red());
  MeshRenderer* a = Box("a", {}, {}, Vector3::one());
  MeshRenderer* b = Box("b", {}, {}, Vector3::one());
  // Has to come before material() is called, since that call changes what sharedMaterial() returns
  // for this renderer.
  EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());

  // The first call copies the shared material and puts the copy in its place on this renderer.
  // From then on both getters return the copy, and b still uses the original.
  MaterialPtr own = a->material();
  ASSERT_TRUE(own);
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->material(), own);  // made once
  EXPECT_EQ(a->sharedMaterial(), own);
  EXPECT_EQ(own->color(), Color::red());
  own->SetColor(Color::green());
  EXPECT_EQ(shared->color(), Color::red());
  EXPECT_EQ(b->sharedMaterial()->color(), Color::red());

  // Changing the shared material reaches every renderer still using it.
  b->sharedMaterial()->SetFloat("_EmissionIntencity", 3);
  EXPECT_FLOAT_EQ(shared->GetFloat("_EmissionIntencity"), 3);
  // The copy was made before this value was set, and it no longer follows the shared material.
  EXPECT_FALSE(own->HasProperty("_EmissionIntencity"));
}

TEST_F(RenderComponents, CameraPointsRoundTripAndMainCameraIsFoundByTag) {
  GameObject* plain = GameObject::Create("Other Camera");
  // An untagged camera made first, so that main() cannot pass by simply taking the first camera it
  // finds.
  plain->AddComponent<Camera>();
  GameObject* go = GameObject::Create("Main Camera");
  go->set_tag("MainCamera");
  go->transform()->set_position({1, 2, -10});
  go->transform()->set_rotation(Quaternion::Euler(10, 20, 0));
  Camera* cam = go->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam);

  Vector3 world{3, 1, 15};
  // The z of a screen point is its depth in front of the camera; without it the way back to a
  // single world point would not be defined.
  Vector3 screen = cam->WorldToScreenPoint(world);
  ExpectNear(cam->ScreenToWorldPoint(screen), world, 1e-3f);
  // The point straight ahead lands in the middle of the screen.
  Vector3 ahead = go->transform()->position() + go->transform()->forward() * 7;
  Vector3 mid = cam->WorldToScreenPoint(ahead);
  EXPECT_NEAR(mid.x, cam->pixelWidth() * 0.5f, 1e-2f);
  EXPECT_NEAR(mid.y, cam->pixelHeight() * 0.5f, 1e-2f);
  // The point was placed 7 units along the camera's forward axis, and that distance comes back as
  // the depth.
  EXPECT_NEAR(mid.z, 7, 1e-3f);

  go->SetActive(false);
  // The untagged camera is still active but does not stand in for the main one.
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderComponents, CamerasDrawOnlyTheirLayersAndWhatIsInFront) {
  GameObject* camGo = GameObject::Create("Cam");
  Camera* cam = camGo->AddComponent<Camera>();
  // Near enough to leave out the box at 150 while keeping the one at 10.
  cam->farClipPlane = 100;
  int player = 8;
  Box("ahead", {0, 0, 10}, {}, Vector3::one());
  Box("behind", {0, 0, -10}, {}, Vector3::one());
  Box("too far", {0, 0, 150}, {}, Vector3::one());
  Box("player", {0, 0, 5}, {}, Vector3::one())->gameObject()->set_layer(player);
  MeshRenderer* off = Box("disabled", {0, 0, 12}, {}, Vector3::one());
  // At z 12 this box is well in view, so being disabled is the only reason for it to be missing.
  off->set_enabled(false);

  RenderSystem& rs = engine->GetOrAddSystem<RenderSystem>();
  std::vector<DrawItem> items;
  std::vector<LineItem> lines;
  // Identifies boxes by their z position, read from row 2, column 3 of the world matrix, since
  // each box has a different one. Sorting keeps the check independent of the order in which items
  // are collected.
  auto names = [&] {
    std::vector<float> zs;
    for (const DrawItem& d : items) zs.push_back(d.world.at(2, 3));
    std::sort(zs.begin(), zs.end());
    return zs;
  };
  rs.CollectForCamera(*cam, items, lines);
  // Of five boxes two remain: -10 is behind the camera, 150 is past the far plane and 12 is
  // disabled.
  EXPECT_EQ(names(), (std::vector<float>{5, 10}));
  // Clears bit 8 and leaves the other layers on, so only the player's box drops out.
  cam->cullingMask = LayerMask::Everything & ~(1 << player);
  rs.CollectForCamera(*cam, items, lines);
  // The same vectors are passed again and must hold only the new result; adding to the old one
  // would give {5, 10, 10}.
  EXPECT_EQ(names(), (std::vector<float>{10}));
}

// Past the end of linear fog everything is drawn in the fog's colour; a camera that clears to it shows the same
// without the draw. Anything reaching back into the fog, or any other fog or background, is drawn.
TEST_F(RenderComponents, WhatLiesWhollyPastTheFogsEndIsLeftOutWhenTheBackgroundIsTheFog) {
  GameObject* camGo = GameObject::Create("Cam");
  Camera* cam = camGo->AddComponent<Camera>();
  // Far beyond the last box at 200, so the far plane removes nothing and only the fog rule can.
  cam->farClipPlane = 500;
  Box("near", {0, 0, 20}, {}, Vector3::one());
  Box("just past the end", {0, 0, 71}, {}, Vector3::one());   // nearest face at 70.5
  Box("long, reaching back", {0, 0, 90}, {}, {1, 1, 45});     // from 67.5 to 112.5
  Box("far", {0, 0, 200}, {}, Vector3::one());
  RenderSettings& settings = RenderSettings::Current();
  // settings refers to the state shared by the whole program, so a copy is kept and put back at
  // the end for the tests that follow.
  const RenderSettings saved = settings;
  settings.fog = true;
  settings.fogStartDistance = 12;
  settings.fogEndDistance = 70;
  RenderSystem& rs = engine->GetOrAddSystem<RenderSystem>();
  struct Case {
    const char* what;
    FogMode mode;
    bool fog, backgroundFromFog;
    size_t drawn;
  };
  // With fog ending at 70, the box at 20 and the long one starting at 67.5 stay, while those
  // starting at 70.5 and 199.5 go, leaving 2. Each other row changes one condition, and all 4 are
  // drawn.
  const Case cases[] = {
      {"linear fog, fog background: the two wholly past it go", FogMode::Linear, true, true, 2},
      {"the camera's own background shows through", FogMode::Linear, true, false, 4},
      {"exponential fog never quite ends", FogMode::Exponential, true, true, 4},
      {"no fog", FogMode::Linear, false, true, 4},
  };
  std::vector<DrawItem> items;
  std::vector<LineItem> lines;
  for (const Case& c : cases) {
    // All rows fail on the same line below, so the trace tells which one it was.
    SCOPED_TRACE(c.what);
    settings.fogMode = c.mode;
    settings.fog = c.fog;
    cam->backgroundFromFog = c.backgroundFromFog;
    rs.CollectForCamera(*cam, items, lines);
    EXPECT_EQ(items.size(), c.drawn);
  }
  settings = saved;
}

TEST_F(RenderComponents, ModelResourceBuildsItsNodeTree) {
  // A one-triangle model: Root > Tri, with one material.
  const char* gltf = R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],
    "nodes":[{"name":"Root","children":[1]},{"name":"Tri","mesh":0,"translation":[0,1,0]}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],
    "materials":[{"name":"Skin","pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1]}}],
    "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
    "bufferViews":[{"buffer":0,"byteLength":36}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}]})";
  // Stored under resources/ with its extension, but loaded by the path without either.
  WriteContent("resources/avatars/avtr_test.gltf", gltf);
  auto model = Resources::Load<ModelAsset>("avatars/avtr_test");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name(), "avatars/avtr_test");
  GameObject* parent = GameObject::Create("Turntable");
  // Returns an object that stands for the whole model, with the file's own top node beneath it.
  // That is why the lookup below starts with "Root/" instead of going straight to Tri.
  GameObject* root = model->Instantiate(parent->transform());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->transform()->parent(), parent->transform());
  Transform* tri = root->transform()->Find("Root/Tri");
  ASSERT_TRUE(tri);
  auto* r = tri->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->sharedMaterials().size(), 1u);
  EXPECT_EQ(r->sharedMaterial()->name(), "Skin");
  // The file's base colour factor of 0, 0, 1, 1 is plain blue.
  EXPECT_EQ(r->sharedMaterial()->color(), Color::blue());
  // The file gives the corners as 0 to 1 in x and y. The node's translation lifts y by 1, and x is
  // mirrored on the way from glTF's right-handed axes to the engine's, so x runs from -1 to 0.
  ExpectNear(r->bounds().min(), {-1, 1, 0});
  // Two copies share the model's materials, so dressing the shared material reaches both.
  GameObject* second = model->Instantiate();
  auto* r2 = second->transform()->Find("Root/Tri")->gameObject()->GetComponent<MeshRenderer>();
  EXPECT_EQ(r2->sharedMaterial(), r->sharedMaterial());
  // A resource that does not exist gives an empty result, which callers can test, rather than an
  // exception.
  EXPECT_FALSE(Resources::Load<ModelAsset>("avatars/missing"));
}

TEST_F(RenderComponents, SceneFilesNameBuiltInMeshesAndMaterialResources) {
  // The renderer in the scene below asks for "Glow", which is this file's name without .mat.json.
  WriteContent("resources/Glow.mat.json",
               R"({"shader": "Standard", "color": "#202020", "colors": {"EmissionColor": "#FFA51B"},
                   "floats": {"_EmissionIntencity": 3}, "keywords": ["_EMISSION"]})");
  WriteContent("scenes/RenderScene.json", R"({"objects": [{"name": "Post", "layer": 0, "components": [
      {"type": "MeshFilter", "mesh": "Cylinder"},
      {"type": "MeshRenderer", "materials": ["Glow"]}]}]})");
  SceneManager::LoadScene("RenderScene");
  Step(2);
  GameObject* post = GameObject::Find("Post");
  // On failure the engine's log is printed, as a scene that did not load is best explained there.
  ASSERT_TRUE(post) << ::testing::PrintToString(log.Texts());
  auto* r = post->GetComponent<MeshRenderer>();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->sharedMaterial());
  EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_EmissionIntencity"), 3);
  EXPECT_TRUE(r->sharedMaterial()->IsKeywordEnabled("_EMISSION"));
  // At scale one the built-in cylinder is one unit across and two high, unlike the cube, which is
  // one unit each way.
  ExpectNear(r->bounds().size(), {1, 2, 1});
}

}  // namespace
}  // namespace sky

#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"

namespace sky {
namespace {

// Uses an engine and content directory of its own instead of the fixture, and resets the shared
// render settings before and after.
TEST(SceneRenderSettings, TheActiveScenesFogAndAmbientApply) {
  test::TempDir dir;
  dir.Write("scenes/Foundry.json", R"({"renderSettings": {"fog": true, "fogColor": "#1c120c", "fogEndDistance": 70,
      "ambientLight": "#5a463a"}, "objects": []})");
  dir.Write("scenes/Plain.json", R"({"objects": []})");
  Content::SetRoots({dir.path().string()});
  Engine engine;
  engine.GetOrAddSystem<RenderSystem>();
  // Starts from the defaults, with fog off, so that settings left by an earlier test cannot decide
  // the first check.
  RenderSettings::Current() = RenderSettings();
  // The operation is kept because it gives access to the loaded scene, which is made active
  // further down.
  auto op = SceneManager::LoadSceneAsync("Foundry", LoadSceneMode::Additive);
  SceneManager::LoadSceneAsync("Plain", LoadSceneMode::Additive);
  // One frame is enough to finish both loads; op->scene() and the lookup by name below depend on
  // that.
  engine.Step(1.0 / 60);
  EXPECT_FALSE(RenderSettings::Current().fog) << "an additive load leaves the active scene as it was";
  SceneManager::SetActiveScene(op->scene());
  // The settings change within SetActiveScene itself, with no frame in between.
  EXPECT_TRUE(RenderSettings::Current().fog);
  EXPECT_FLOAT_EQ(RenderSettings::Current().fogEndDistance, 70);
  // Each pair of hex digits is one channel divided by 255, so 1c is 28 / 255, about 0.11.
  EXPECT_EQ(RenderSettings::Current().fogColor, Color(0x1c / 255.0f, 0x12 / 255.0f, 0x0c / 255.0f));
  SceneManager::SetActiveScene(SceneManager::GetSceneByName("Plain"));
  EXPECT_TRUE(RenderSettings::Current().fog) << "a scene without settings keeps the ones in force";
  // Puts the defaults back, as the settings outlive this test's engine.
  RenderSettings::Current() = RenderSettings();
}

}  // namespace
}  // namespace sky
