// A particle system on an object is drawn by its renderer through the engine's render pass.
#include <gtest/gtest.h>

#include "platform/anim/ParticleSystem.h"
#include "platform/app/App.h"
#include "platform/core/Core.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystemRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "tests/support/OffscreenApp.h"

namespace sky {
namespace {

TEST(ParticleRenderTest, ParticlesOfASystemAreDrawnWhereTheyAre) {
  App app;
  ASSERT_TRUE(test::OpenOffscreen(app, 96, 96));
  {
    // The inner block destroys the engine and its objects before app.Shutdown() below, while the
    // renderer they draw with still exists.
    Engine engine;
    auto& render = engine.GetOrAddSystem<RenderSystem>();
    render.SetBackend(&app.renderer());
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();

    // One big, still, red particle straight ahead, emitted at once and living for the whole test.
    auto* go = GameObject::Create("Sparks");
    go->transform()->set_position({0, 0, 4});
    // Inactive while it is set up, so the components wake with the final settings once
    // SetActive(true) is called.
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main().startSpeed = ParticleRange{0.0f};
    ps->main().startSize = ParticleRange{3.0f};
    ps->main().startLifetime = ParticleRange{100.0f};
    ps->main().startColor = Color::red();
    ps->main().playOnAwake = false;
    // With no emission over time, the single particle comes from Emit(1) alone.
    ps->emission().rateOverTime = 0;
    ps->shape().enabled = false;
    go->AddComponent<ParticleSystemRenderer>();
    go->SetActive(true);
    ps->Emit(1);

    Texture2D shot;
    // Each pass overwrites the shot, so the checks see the second frame. The pixels are read
    // inside the callback, after the step has drawn them.
    for (int i = 0; i < 2; ++i) {
      app.Frame(nullptr, [&](GlRenderer& r, int w, int h) {
        Screen::SetSize(w, h);
        engine.Step(1.0 / 60.0);
        r.ReadPixels(shot);
      });
    }
    // (48,48) is the middle of the 96x96 picture, straight ahead of the camera.
    Color centre = shot.GetPixel(48, 48), corner = shot.GetPixel(2, 2);
    EXPECT_GT(centre.r, 0.3f) << "the particle shows in the middle";
    EXPECT_LT(centre.b, 0.2f);
    EXPECT_LT(corner.r, 0.05f) << "and nowhere near the corner";
    // Detached before the engine goes, as the renderer belongs to the app.
    render.SetBackend(nullptr);
  }
  app.Shutdown();
}

}  // namespace
}  // namespace sky
