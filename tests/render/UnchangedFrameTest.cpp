// A frame that would look exactly like the last one is not drawn: the window keeps the last image (an idle
// menu costs next to nothing), and anything that changes what the screen shows brings drawing back.
#include <gtest/gtest.h>

#include <functional>

#include "platform/app/App.h"
#include "platform/core/Core.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Shader.h"
#include "tests/support/OffscreenApp.h"

namespace sky {
namespace {

TEST(UnchangedFrameTest, OnlyFramesThatChangeSomethingAreDrawn) {
  App app;
  ASSERT_TRUE(test::OpenOffscreen(app, 64, 64));
  {
    Engine engine;
    auto& render = engine.GetOrAddSystem<RenderSystem>();
    render.SetBackend(&app.renderer());
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    GameObject* box = GameObject::Create("Box");
    box->transform()->set_position({0, 0, 4});
    box->AddComponent<MeshFilter>()->set_sharedMesh(Primitives::Builtin("Cube"));
    auto material = std::make_shared<Material>(Shader::Find("Standard"));
    material->SetColor(Color::red());
    box->AddComponent<MeshRenderer>()->set_sharedMaterial(material);

    // Whether the frame was drawn, and what the window shows after it.
    auto frame = [&](const std::function<void()>& change = {}) {
      if (change) change();
      app.Frame(nullptr, [&](GlRenderer&, int w, int h) {
        Screen::SetSize(w, h);
        engine.Step(1.0 / 60.0);
      });
      return !app.renderer().keptLastFrame();
    };

    EXPECT_TRUE(frame()) << "the first frame is drawn";
    EXPECT_FALSE(frame()) << "nothing changed";
    EXPECT_FALSE(frame());
    EXPECT_EQ(render.keptFrames(), 2);
    struct Case {
      const char* what;
      std::function<void()> change;
    };
    const Case cases[] = {
        {"an object moves", [&] { box->transform()->set_position({0.5f, 0, 4}); }},
        {"a material changes colour", [&] { material->SetColor(Color::green()); }},
        {"the camera's background changes", [&] { cam->backgroundColor = Color::blue(); }},
        {"the window asks to be painted", [&] { app.renderer().RequestRedraw(); }},
        {"an object goes away", [&] { box->SetActive(false); }},
    };
    for (const Case& c : cases) {
      EXPECT_TRUE(frame(c.change)) << c.what;
      EXPECT_FALSE(frame()) << c.what << ", then nothing";
    }

    render.SetSkipUnchangedFrames(false);
    EXPECT_TRUE(frame()) << "with skipping off every frame is drawn";
    render.SetBackend(nullptr);
  }
  app.Shutdown();
}

}  // namespace
}  // namespace sky
