// A lit 3D scene with a heads-up display drawn over it, rendered offscreen through the real SDL + GL path, with
// pixel checks of known regions: the 3D view behind, a text whose glyphs show, a plain image, a half-filled bar
// over its background, and a raw image showing what a second camera draws into a render texture.
#include <gtest/gtest.h>

#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Ui.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/OffscreenApp.h"

namespace sky {
namespace {

constexpr int kW = 320, kH = 180;  // a sixth of the 1920x1080 reference

class UiScreenshotTest : public test::EngineTest {
 protected:
  static void SetUpTestSuite() {
    app = new App();
    ready = test::OpenOffscreen(*app, kW, kH);
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ready) << "no GL context under SDL_VIDEODRIVER=offscreen";
    engine->GetOrAddSystem<RenderSystem>().SetBackend(&app->renderer());
  }
  void TearDown() override {
    engine->GetOrAddSystem<RenderSystem>().SetBackend(nullptr);
    Screen::SetSize(1280, 720);
  }

  // Runs `frames` engine frames in the window and reads the last one back.
  Texture2D Shoot(int frames) {
    Texture2D shot;
    for (int i = 0; i < frames; ++i) {
      app->Frame(nullptr, [&](GlRenderer& r, int w, int h) {
        Screen::SetSize(w, h);
        engine->Step(1.0 / 60.0);
        if (i == frames - 1) {
          EXPECT_TRUE(r.ReadPixels(shot));
        }
      });
    }
    return shot;
  }
  static void ExpectColor(const Texture2D& t, int x, int y, Color want, float tol = 0.08f) {
    Color got = t.GetPixel(x, y);
    EXPECT_NEAR(got.r, want.r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << x << "," << y;
  }

  GameObject* Rect(const char* name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::CreateWithTransform(name, ComponentTypeOf<RectTransform>(), parent);
    auto* rt = RectTransform::Of(go->transform());
    rt->set_anchorMin(anchor);
    rt->set_anchorMax(anchor);
    rt->set_pivot(anchor);
    rt->set_anchoredPosition(pos);
    rt->set_sizeDelta(size);
    return go;
  }

  static App* app;
  static bool ready;
};
App* UiScreenshotTest::app = nullptr;
bool UiScreenshotTest::ready = false;

TEST_F(UiScreenshotTest, HudDrawsOverTheLitScene) {
  // The 3D view: a red cube straight ahead, lit from behind the camera, on a dark blue background.
  GameObject* cam = GameObject::Create("Main Camera");
  auto* camera = cam->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color(0, 0, 0.4f);
  GameObject::Create("Sun")->AddComponent<Light>()->intensity = 0.8f;
  auto red = std::make_shared<Material>(Shader::Find("Standard"));
  red->SetColor(Color::red());
  GameObject* cube = GameObject::Create("cube");
  cube->transform()->set_position({0, 0, 5});
  cube->AddComponent<MeshFilter>()->set_sharedMesh(Primitives::Builtin("Cube"));
  cube->AddComponent<MeshRenderer>()->set_sharedMaterial(red);
  // A second camera draws the cube into a render texture, on magenta.
  auto target = std::make_shared<RenderTexture>(64, 64);
  GameObject* portrait = GameObject::Create("Character Camera");
  auto* pc = portrait->AddComponent<Camera>();
  pc->clearFlags = CameraClearFlags::SolidColor;
  pc->backgroundColor = Color(1, 0, 1);
  pc->targetTexture = target;
  pc->depth = -1;
  pc->fieldOfView = 30;

  GameObject* canvas = GameObject::CreateWithTransform("HUD", ComponentTypeOf<RectTransform>());
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  Transform* root = canvas->transform();
  // Reference units; the canvas scales them by 1/6 into this 320x180 window.
  auto* score = Rect("Score", root, {0, 1}, {60, -60}, {900, 240})->AddComponent<Text>();
  score->set_text("SCORE 42");
  score->fontSize = 150;
  score->set_color(Color::white());
  Rect("Coin", root, {0, 0}, {60, 60}, {300, 300})->AddComponent<Image>()->set_color(Color::green());
  GameObject* barBack = Rect("HealthBack", root, {1, 0}, {-60, 60}, {600, 120});
  barBack->AddComponent<Image>()->set_color(Color(0.25f, 0.25f, 0.25f));
  GameObject* barFill = Rect("Health", barBack->transform(), {0, 0}, {0, 0}, {600, 120});
  auto* fill = barFill->AddComponent<Image>();
  fill->set_color(Color::yellow());
  fill->type = Image::Type::Filled;
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->set_fillAmount(0.5f);
  auto* avatar = Rect("Avatar", root, {1, 1}, {-60, -60}, {300, 300})->AddComponent<RawImage>();
  avatar->set_texture(target);

  Texture2D shot = Shoot(3);
  ASSERT_EQ(shot.width(), kW);
  ASSERT_EQ(shot.height(), kH);

  ExpectColor(shot, kW / 2, kH / 2, Color(0.8f, 0, 0), 0.25f);  // the lit cube in the middle
  EXPECT_GT(shot.GetPixel(kW / 2, kH / 2).r, 0.5f);
  ExpectColor(shot, kW / 2 + 60, kH / 2 - 40, Color(0, 0, 0.4f));    // background between the widgets
  ExpectColor(shot, 10 + 25, 10 + 25, Color::green());                 // coin icon: 10..60 on both axes
  // Health bar: 210..310 x 10..30; the left half is filled.
  ExpectColor(shot, 210 + 20, 20, Color::yellow());
  ExpectColor(shot, 310 - 20, 20, Color(0.25f, 0.25f, 0.25f));
  // The raw image (260..310 x 120..170) shows the portrait camera's picture: magenta round a red cube.
  ExpectColor(shot, 262, 168, Color(1, 0, 1));
  EXPECT_GT(shot.GetPixel(285, 145).r, 0.4f);
  EXPECT_LT(shot.GetPixel(285, 145).b, 0.2f);

  // The score text: inside its rectangle (10..160 x 130..170) some pixels are the text's white, most are not.
  int white = 0, total = 0;
  for (int y = 130; y < 170; ++y)
    for (int x = 10; x < 160; ++x, ++total) {
      Color c = shot.GetPixel(x, y);
      if (c.r > 0.8f && c.g > 0.8f && c.b > 0.8f) ++white;
    }
  EXPECT_GT(white, 60);
  EXPECT_LT(white, total / 2);
  // Glyphs are drawn where the text says they are: nothing white left of its rectangle.
  for (int y = 130; y < 170; ++y) EXPECT_LT(shot.GetPixel(5, y).r, 0.5f);

  // The UI went out in few draw commands: text atlas, plain quads, the render texture.
  EXPECT_LE(UiSystem::Get().lastDrawStats().drawCalls, 4);
}

}  // namespace
}  // namespace sky
