// Renders small scenes offscreen through the real SDL + GL path (Mesa llvmpipe) and checks pixel colours of
// known regions with a tolerance.
#include <gtest/gtest.h>

#include "platform/app/App.h"
#include "platform/render/Primitives.h"
#include "tests/support/OffscreenApp.h"

namespace sky {
namespace {

constexpr int kW = 160, kH = 120;

class ScreenshotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app = new App();
    ready = test::OpenOffscreen(*app, kW, kH);
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready) << "no GL context under SDL_VIDEODRIVER=offscreen"; }

  CameraView Camera() const {
    CameraView v;
    v.position = {0, 0, 0};
    v.view = Matrix4x4::LookAtView(v.position, Quaternion::identity());
    v.projection = Matrix4x4::Perspective(60, static_cast<float>(kW) / kH, 0.3f, 1000);
    v.background = Color::blue();
    return v;
  }
  // Pixel of a world point as the camera above sees it.
  static Vector2Int ToPixel(const CameraView& v, Vector3 p) {
    Vector3 ndc = (v.projection * v.view).MultiplyPoint(p);
    return {Mathf::FloorToInt((ndc.x + 1) * 0.5f * kW), Mathf::FloorToInt((ndc.y + 1) * 0.5f * kH)};
  }
  // Draws one frame with `draw` and reads it back before the swap.
  template <typename F>
  Texture2D Shot(F draw) {
    Texture2D shot;
    app->Frame(nullptr, [&](GlRenderer& r, int, int) {
      draw(r);
      EXPECT_TRUE(r.ReadPixels(shot));
    });
    return shot;
  }
  static void ExpectColor(const Texture2D& t, Vector2Int p, Color want, float tol = 0.06f) {
    Color got = t.GetPixel(p.x, p.y);
    EXPECT_NEAR(got.r, want.r, tol) << "at " << p.x << "," << p.y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << p.x << "," << p.y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << p.x << "," << p.y;
  }

  static App* app;
  static bool ready;
};
App* ScreenshotTest::app = nullptr;
bool ScreenshotTest::ready = false;

TEST_F(ScreenshotTest, LitCubeEmissionAndBlendingShowTheirColours) {
  MeshPtr cube = Primitives::Box(), sphere = Primitives::Sphere(), quad = Primitives::Quad();
  Material red(Shader::Find("Standard"));
  red.SetColor(Color::red());
  Material glow(Shader::Find("Standard"));
  glow.SetColor(Color::black());
  glow.SetColor("EmissionColor", Color(0, 1, 0));
  glow.SetFloat("_EmissionIntencity", 0.5f);
  Material veil(Shader::Find("Unlit/Transparent"));
  veil.SetColor(Color(1, 1, 1, 0.5f));

  RenderSettings settings;
  settings.ambientLight = Color(0.2f, 0.2f, 0.2f);
  DirectionalLight sun;
  sun.direction = {0, 0, 1};  // shining straight at the faces the camera sees
  sun.intensity = 0.6f;

  CameraView view = Camera();
  Vector3 cubeAt{-1.5f, -0.5f, 5}, sphereAt{1.5f, -0.5f, 5}, veilAt{0, 1.2f, 4};
  std::vector<DrawItem> items = {
      {quad.get(), 0, &veil, Matrix4x4::TRS(veilAt, {}, {1, 0.8f, 1})},  // listed first, drawn last
      {cube.get(), 0, &red, Matrix4x4::TRS(cubeAt, Quaternion::identity(), Vector3::one())},
      {sphere.get(), 0, &glow, Matrix4x4::TRS(sphereAt, {}, Vector3::one())},
  };
  Texture2D shot = Shot([&](GlRenderer& r) { r.RenderView(view, &sun, settings, items, {}, {}); });

  ExpectColor(shot, ToPixel(view, cubeAt + Vector3(0, 0, -0.5f)), {0.8f, 0, 0});     // red * (0.2 + 0.6)
  ExpectColor(shot, ToPixel(view, sphereAt + Vector3(0, 0, -0.5f)), {0, 0.5f, 0});  // emission only
  ExpectColor(shot, ToPixel(view, veilAt), {0.5f, 0.5f, 1});                        // half white over blue
  ExpectColor(shot, {2, kH - 3}, Color::blue());                                    // background corner
  EXPECT_EQ(app->renderer().stats().instances, 3);
}

TEST_F(ScreenshotTest, InstancedRunsTexturesAndFog) {
  MeshPtr cube = Primitives::Box();
  // A 2x1 texture, left half white and right half black; offset by half it swaps sides.
  auto tex = std::make_shared<Texture2D>(2, 1);
  tex->SetPixel(0, 0, Color::white());
  tex->SetPixel(1, 0, Color::black());
  tex->SetFilterMode(FilterMode::Point);
  Material checker(Shader::Find("Unlit/Texture"));
  checker.SetMainTexture(tex);
  Material swapped(checker);
  swapped.SetMainTextureOffset({0.5f, 0});
  Material far(Shader::Find("Unlit/Color"));

  CameraView view = Camera();
  RenderSettings fog;
  fog.fog = true;
  fog.fogMode = FogMode::Linear;
  fog.fogColor = Color::black();
  fog.fogStartDistance = 0;
  fog.fogEndDistance = 100;
  std::vector<DrawItem> items;
  // Ten cubes down a column share mesh and material: one instanced draw.
  for (int i = 0; i < 10; ++i) items.push_back({cube.get(), 0, &far, Matrix4x4::TRS({0, -3, 10.0f + i * 8}, {}, Vector3::one())});
  Matrix4x4 wide = Matrix4x4::TRS({-1.5f, 1, 6}, {}, {2, 1, 0.1f});
  Matrix4x4 wide2 = Matrix4x4::TRS({1.5f, 1, 6}, {}, {2, 1, 0.1f});
  items.push_back({cube.get(), 0, &checker, wide});
  items.push_back({cube.get(), 0, &swapped, wide2});
  RenderSettings noFog;
  Texture2D shot = Shot([&](GlRenderer& r) { r.RenderView(view, nullptr, noFog, items, {}, {}); });
  EXPECT_EQ(app->renderer().stats().drawCalls, 3);
  ExpectColor(shot, ToPixel(view, {-2.0f, 1, 5.9f}), Color::white());
  ExpectColor(shot, ToPixel(view, {-1.0f, 1, 5.9f}), Color::black());
  ExpectColor(shot, ToPixel(view, {1.0f, 1, 5.9f}), Color::black());
  ExpectColor(shot, ToPixel(view, {2.0f, 1, 5.9f}), Color::white());

  // Linear fog toward black: a white cube 80 m away keeps about a fifth of its colour.
  std::vector<DrawItem> one = {{cube.get(), 0, &far, Matrix4x4::TRS({0, 0, 80}, {}, {8, 8, 1})}};
  Texture2D foggy = Shot([&](GlRenderer& r) { r.RenderView(view, nullptr, fog, one, {}, {}); });
  Color c = foggy.GetPixel(kW / 2, kH / 2);
  EXPECT_NEAR(c.r, 0.2f, 0.04f);
}

TEST_F(ScreenshotTest, CameraIntoRenderTextureShownByThe2DLayer) {
  MeshPtr quad = Primitives::Quad();
  Material yellow(Shader::Find("Unlit/Color"));
  yellow.SetColor(Color(1, 1, 0));
  RenderTexture target(64, 64);
  CameraView rtView = Camera();
  rtView.projection = Matrix4x4::Perspective(60, 1, 0.3f, 100);
  rtView.target = &target;
  rtView.background = Color::black();
  std::vector<DrawItem> items = {{quad.get(), 0, &yellow, Matrix4x4::TRS({0, 0, 2}, {}, {1, 1, 1})}};
  Vector3 line[2] = {{-3, -1.5f, 6}, {3, -1.5f, 6}};
  LineItem beam;
  beam.points = line;
  beam.startWidth = beam.endWidth = 0.5f;
  beam.startColor = beam.endColor = Color(1, 0, 1);
  Batch2D ui;
  Texture2D shot = Shot([&](GlRenderer& r) {
    r.RenderView(rtView, nullptr, RenderSettings(), items, {}, {});
    r.RenderView(Camera(), nullptr, RenderSettings(), {}, std::span<const LineItem>(&beam, 1), {});
    ui.Begin(kW, kH);
    ui.DrawQuad({0, 0, 40, 40}, Color::white(), &target);
    ui.PushClip({100, 80, 20, 20});
    ui.DrawQuad({90, 70, 60, 40}, Color::green());
    ui.PopClip();
    r.DrawBatch2D(ui);
  });
  ExpectColor(shot, {20, 20}, {1, 1, 0});  // centre of the raw image: the yellow quad
  ExpectColor(shot, {2, 2}, Color::black());  // its corner: the render camera's background
  ExpectColor(shot, ToPixel(Camera(), {1, -1.5f, 6}), {1, 0, 1});
  ExpectColor(shot, {110, 90}, Color::green());
  ExpectColor(shot, {95, 75}, Color::blue());  // outside the clip rectangle
}

TEST_F(ScreenshotTest, ScaledDownSceneIsStretchedUnderASharp2DLayer) {
  MeshPtr quad = Primitives::Quad();
  Material red(Shader::Find("Unlit/Color"));
  red.SetColor(Color::red());
  // A red quad filling the left half of the view, the blue background on the right.
  std::vector<DrawItem> items = {{quad.get(), 0, &red, Matrix4x4::TRS({-2.5f, 0, 5}, {}, {5, 8, 1})}};
  Batch2D ui;
  GlRenderer& renderer = app->renderer();
  renderer.SetRenderScale(0.5f);
  Texture2D shot = Shot([&](GlRenderer& r) {
    r.RenderView(Camera(), nullptr, RenderSettings(), items, {}, {});
    EXPECT_EQ(r.sceneWidth(), kW / 2);
    EXPECT_EQ(r.sceneHeight(), kH / 2);
    // A white bar whose edges fall on odd pixels: at half size they would smear over two.
    ui.Begin(kW, kH);
    ui.DrawQuad({101, 31, 17, 9}, Color::white());
    r.DrawBatch2D(ui);
  });
  renderer.SetRenderScale(1.0f);
  ExpectColor(shot, {kW / 4, kH / 2}, Color::red());
  ExpectColor(shot, {kW * 3 / 4 + 10, kH / 2 + 20}, Color::blue());
  for (int x = 101; x < 118; ++x) ExpectColor(shot, {x, 35}, Color::white(), 0.01f);
  ExpectColor(shot, {100, 35}, Color::blue(), 0.01f);
  ExpectColor(shot, {118, 35}, Color::blue(), 0.01f);
  ExpectColor(shot, {110, 30}, Color::blue(), 0.01f);
  ExpectColor(shot, {110, 40}, Color::blue(), 0.01f);

  // Back at full size the view is drawn straight into the window.
  Texture2D full = Shot([&](GlRenderer& r) {
    r.RenderView(Camera(), nullptr, RenderSettings(), items, {}, {});
    EXPECT_EQ(r.sceneWidth(), kW);
  });
  ExpectColor(full, {kW / 4, kH / 2}, Color::red());
}

}  // namespace
}  // namespace sky
