// Frame cost of a screen of 200 interface elements (panels, icons, labels, buttons in layout groups, a scroll
// list, a score that changes every frame) with the mouse moving over it: headless (layout, raycasts, events and
// building the 2D batch) and through the real SDL + GL path offscreen at 1280x720. Reports the UI's draw commands
// and heap allocations per steady frame (the goal is none).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/support/BenchWindow.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputTestDevices.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Ui.h"
#include "tests/support/AllocationCounter.h"

namespace sky {
namespace {

GameObject* Rect(const std::string& name, Transform* parent, Vector2 pos, Vector2 size) {
  GameObject* go = GameObject::CreateWithTransform(name, ComponentTypeOf<RectTransform>(), parent);
  auto* rt = RectTransform::Of(go->transform());
  rt->set_anchoredPosition(pos);
  rt->set_sizeDelta(size);
  return go;
}

struct Screen200 {
  Text* score = nullptr;
  int elements = 0;
};

// 200 graphics: a HUD row, a grid of cards (panel, icon, label, button), and a scroll list of rows.
Screen200 BuildScreen() {
  Screen200 s;
  GameObject* canvas = GameObject::CreateWithTransform("Canvas", ComponentTypeOf<RectTransform>());
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  canvas->AddComponent<GraphicRaycaster>();
  Transform* root = canvas->transform();

  GameObject* hud = Rect("HUD", root, {0, 480}, {1800, 100});
  auto* row = hud->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 20;
  row->childForceExpandWidth = false;
  for (int i = 0; i < 4; ++i) {
    Rect("icon", hud->transform(), {}, {80, 80})->AddComponent<Image>()->set_color(Color(1, 0.8f, 0.2f));
    auto* t = Rect("value", hud->transform(), {}, {200, 80})->AddComponent<Text>();
    t->fontSize = 40;
    t->set_text(i == 0 ? "0" : "x" + std::to_string(i));
    if (i == 0) s.score = t;
    s.elements += 2;
  }
  // 24 cards of 6 graphics each.
  for (int c = 0; c < 24; ++c) {
    Vector2 pos{-840.0f + (c % 8) * 240.0f, 250.0f - (c / 8) * 260.0f};
    GameObject* card = Rect("card", root, pos, {220, 240});
    card->AddComponent<Image>()->set_color(Color(0.15f, 0.15f, 0.2f));
    Rect("icon", card->transform(), {0, 40}, {120, 120})->AddComponent<Image>();
    auto* name = Rect("name", card->transform(), {0, -50}, {200, 40})->AddComponent<Text>();
    name->set_text("Avatar " + std::to_string(c));
    name->fontSize = 28;
    name->alignment = TextAnchor::MiddleCenter;
    GameObject* buy = Rect("select", card->transform(), {0, -95}, {160, 40});
    buy->AddComponent<Image>()->set_color(Color(0.2f, 0.6f, 0.3f));
    buy->AddComponent<Button>();
    auto* label = Rect("label", buy->transform(), {}, {160, 40})->AddComponent<Text>();
    label->set_text("<color=#FFFFFF>Select</color>");
    label->fontSize = 24;
    label->alignment = TextAnchor::MiddleCenter;
    Rect("badge", card->transform(), {90, 100}, {30, 30})->AddComponent<Image>()->set_color(Color::red());
    s.elements += 6;
  }
  // A scroll list of 24 rows (viewport and two graphics a row).
  GameObject* view = Rect("list", root, {0, -440}, {1200, 180});
  view->AddComponent<Image>()->set_color(Color(0, 0, 0, 0.5f));
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  GameObject* content = Rect("content", view->transform(), {}, {0, 0});
  auto* crt = RectTransform::Of(content->transform());
  crt->set_anchorMin({0, 1});
  crt->set_anchorMax({1, 1});
  crt->set_pivot({0.5f, 1});
  auto* v = content->AddComponent<VerticalLayoutGroup>();
  v->childForceExpandHeight = false;
  v->spacing = 4;
  content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  scroll->content.Reset(crt);
  s.elements += 1;
  for (int r = 0; s.elements < 200; ++r) {
    GameObject* item = Rect("row", content->transform(), {}, {0, 40});
    item->AddComponent<LayoutElement>()->set_preferredHeight(40);
    item->AddComponent<Image>()->set_color(Color(0.3f, 0.3f, 0.35f));
    auto* t = Rect("rank", item->transform(), {}, {1000, 40})->AddComponent<Text>();
    t->set_text(std::to_string(r + 1) + "  GuestUser" + std::to_string(1000 + r));
    t->fontSize = 26;
    s.elements += 2;
  }
  return s;
}

template <class FrameFn>
void RunFrames(benchmark::State& state, Engine& engine, Screen200& screen, InputTestDevices& input, FrameFn frame) {
  char digits[16];
  int64_t n = 0;
  auto step = [&] {
    // The mouse sweeps across the cards; the score changes every frame.
    float x = 100.0f + static_cast<float>(n % 100) * 10.0f;
    input.MoveMouseTo({x, 400.0f});
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n * 7));
    screen.score->set_text(digits);
    frame();
    ++n;
  };
  for (int i = 0; i < 120; ++i) step();  // atlases baked, buffers grown, every hover state seen once
  uint64_t before = test::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    step();
    ++frames;
  }
  state.counters["allocs/frame"] =
      static_cast<double>(test::AllocationCount() - before) / static_cast<double>(std::max<int64_t>(frames, 1));
  const UiDrawStats& ds = UiSystem::Get().lastDrawStats();
  state.counters["ui draws"] = ds.drawCalls;
  state.counters["graphics"] = ds.graphics;
  state.counters["quads"] = ds.quads;
  state.counters["elements"] = screen.elements;
  (void)engine;
}

void BM_Ui200Headless(benchmark::State& state) {
  Log::SetConsole(false);
  Screen::SetSize(1280, 720);
  Engine engine;
  InputTestDevices input;
  Screen200 screen = BuildScreen();
  Batch2D batch;
  RunFrames(state, engine, screen, input, [&] {
    engine.Step(1.0 / 60.0);
    batch.Begin(Screen::width(), Screen::height());
    UiSystem::Get().Draw(batch);
  });
}
BENCHMARK(BM_Ui200Headless)->Unit(benchmark::kMicrosecond);

void BM_Ui200Gl(benchmark::State& state) {
  Log::SetConsole(false);
  App app;
  if (!bench::OpenBenchWindow(app)) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    Engine engine;
    auto& rs = engine.GetOrAddSystem<RenderSystem>();
    rs.SetBackend(&app.renderer());
    // Every frame is drawn, whether or not the screen changed, so the figure is the cost of drawing it.
    rs.SetSkipUnchangedFrames(false);
    InputTestDevices input;
    Screen200 screen = BuildScreen();
    RunFrames(state, engine, screen, input, [&] {
      app.Frame(nullptr, [&](GlRenderer&, int w, int h) {
        Screen::SetSize(w, h);
        engine.Step(1.0 / 60.0);
        glFinish();
      });
    });
    state.counters["gl draws"] = rs.lastStats().drawCalls;
    const char* lp = std::getenv("LP_NUM_THREADS");
    state.SetLabel(lp ? std::string("LP_NUM_THREADS=") + lp : "LP_NUM_THREADS unset");
    rs.SetBackend(nullptr);
  }
  app.Shutdown();
}
BENCHMARK(BM_Ui200Gl)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sky
