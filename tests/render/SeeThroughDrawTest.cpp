// See-through surfaces are drawn far to near, and those at the same depth in the order they were given (a floor
// of blob shadows or a burst of sparks on one plane), so the last one given ends on top. Ordering them costs no
// heap allocation once the renderer has warmed up: it runs on every view of every frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/App.h"
#include "platform/core/Core.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Shader.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OffscreenApp.h"

namespace sky {
namespace {

TEST(SeeThroughDrawTest, EqualDepthsKeepTheirOrderAndSortingAllocatesNothing) {
  App app;
  ASSERT_TRUE(test::OpenOffscreen(app, 64, 64));
  {
    Engine engine;
    auto& render = engine.GetOrAddSystem<RenderSystem>();
    render.SetBackend(&app.renderer());
    render.SetSkipUnchangedFrames(false);
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();

    // Enough quads on one plane that a sort which does not keep ties in order shuffles them; every one is blue
    // but the last, which is red and fully opaque in colour, so the middle pixel tells which was drawn last.
    constexpr int kQuads = 40;
    const ShaderPtr shader = Shader::Find("Unlit/Transparent");
    auto blue = std::make_shared<Material>(shader);
    blue->SetColor(Color::blue());
    auto red = std::make_shared<Material>(shader);
    red->SetColor(Color::red());
    red->SetRenderQueue(blue->renderQueue());
    for (int i = 0; i < kQuads; ++i) {
      GameObject* quad = GameObject::Create("Quad");
      quad->transform()->set_position({0, 0, 3});
      quad->transform()->set_localScale({4, 4, 1});
      quad->AddComponent<MeshFilter>()->set_sharedMesh(Primitives::Quad(1.0f));
      quad->AddComponent<MeshRenderer>()->set_sharedMaterial(i == kQuads - 1 ? red : blue);
    }

    Texture2D shot;
    auto frame = [&] {
      app.Frame(nullptr, [&](GlRenderer& r, int w, int h) {
        Screen::SetSize(w, h);
        engine.Step(1.0 / 60.0);
        r.ReadPixels(shot);
      });
    };
    for (int i = 0; i < 3; ++i) frame();
    const Color middle = shot.GetPixel(32, 32);
    EXPECT_GT(middle.r, 0.8f) << "the quad given last is drawn last";
    EXPECT_LT(middle.b, 0.2f);

    // The engine's own frame work is counted elsewhere; here only the renderer's view of the items.
    std::vector<DrawItem> items;
    std::vector<LineItem> lines;
    render.CollectForCamera(*cam, items, lines);
    ASSERT_EQ(items.size(), static_cast<size_t>(kQuads));
    CameraView view;
    view.position = cam->transform()->position();
    view.forward = cam->transform()->forward();
    view.view = cam->worldToCameraMatrix();
    view.projection = cam->projectionMatrix();
    view.viewport = cam->rect;
    const RenderSettings settings;
    GlRenderer& renderer = app.renderer();
    const uint64_t allocations = test::CountAllocations([&] {
      for (int i = 0; i < 5; ++i) renderer.RenderView(view, nullptr, settings, items, lines, {});
    });
    EXPECT_EQ(allocations, 0u);
    render.SetBackend(nullptr);
  }
  app.Shutdown();
}

}  // namespace
}  // namespace sky
