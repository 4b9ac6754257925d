// What the canvases hand the 2D layer, checked without GL: batching into few draw commands while keeping what
// overlaps in order, filled images, clipping, fades of groups, hidden elements and canvas order.
#include "UiTestSupport.h"

namespace sky {
namespace {

class UiRendererTest : public test::UiTest {
 protected:
  const Batch2D& Draw() {
    Step();
    batch.Begin(Screen::width(), Screen::height());
    UiSystem::Get().Draw(batch);
    return batch;
  }
  // Area covered by the triangles of the batch's vertices of one colour (red channel as the key).
  float AreaOfColour(uint8_t red) const {
    float area = 0;
    const auto& v = batch.vertices();
    const auto& idx = batch.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      const Vertex2D &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
      if (a.r != red) continue;
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
  }
  Batch2D batch;
};

TEST_F(UiRendererTest, ElementsThatDoNotOverlapShareDrawCommands) {
  GameObject* canvas = MakeCanvas();
  // A HUD row: icons and their labels side by side, alternating in the hierarchy.
  for (int i = 0; i < 5; ++i) {
    MakeImage("icon", canvas, {-800.0f + i * 300, 400}, {60, 60});
    auto* label = MakeRect("label", canvas, {-700.0f + i * 300, 400}, {120, 60})->AddComponent<Text>();
    label->set_text("x" + std::to_string(i));
  }
  const Batch2D& b = Draw();
  EXPECT_EQ(b.commands().size(), 2u);
  EXPECT_EQ(UiSystem::Get().lastDrawStats().drawCalls, 2);
  EXPECT_EQ(UiSystem::Get().lastDrawStats().graphics, 10);
}

TEST_F(UiRendererTest, OverlappingElementsKeepTheirOrder) {
  GameObject* canvas = MakeCanvas();
  // Panel, text on the panel, and a badge over the text: three commands, in that order.
  Image* panel = MakeImage("panel", canvas, {0, 0}, {400, 200}, Color(0.2f, 0.2f, 0.2f));
  auto* text = MakeRect("title", panel->gameObject(), {}, {400, 200})->AddComponent<Text>();
  text->set_text("Game Over");
  text->fontSize = 60;
  Image* badge = MakeImage("badge", panel->gameObject(), {0, 0}, {100, 100}, Color::red());
  // A second panel elsewhere batches with the first one.
  MakeImage("far", canvas, {-700, -400}, {100, 100}, Color(0.2f, 0.2f, 0.2f));
  const Batch2D& b = Draw();
  ASSERT_EQ(b.commands().size(), 3u);
  const Texture* white = Texture2D::whiteTexture().get();
  EXPECT_EQ(b.commands()[0].texture, white);
  EXPECT_EQ(b.commands()[0].indexCount, 12u);  // both panels
  EXPECT_NE(b.commands()[1].texture, white);   // the glyph atlas
  EXPECT_EQ(b.commands()[2].texture, white);   // the badge, on top
  EXPECT_EQ(text->mainTexture(1.0f), b.commands()[1].texture);
  (void)badge;
}

TEST_F(UiRendererTest, FilledImagesCoverTheirFillAmount) {
  GameObject* canvas = MakeCanvas();
  struct Case {
    Image::FillMethod method;
    int origin;
    float fill;
    float wantArea;
  };
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, 0.25f, 0.25f * 200 * 100},
      {Image::FillMethod::Vertical, 1, 0.6f, 0.6f * 200 * 100},
      {Image::FillMethod::Radial360, 0, 0.5f, 0.5f * 200 * 100},
      // An eighth of a turn from the top of a 200x100 bar: the triangle from the centre to the top edge.
      {Image::FillMethod::Radial360, 2, 0.125f, 50.0f * 50 * 0.5f},
      {Image::FillMethod::Radial90, 0, 1.0f, 200 * 100},
      {Image::FillMethod::Radial180, 0, 0.5f, 0.5f * 200 * 100},
      {Image::FillMethod::Horizontal, 0, 0.0f, 0},
  };
  Image* bar = MakeImage("bar", canvas, {0, 0}, {200, 100}, Color(0.5f, 1, 0));
  bar->type = Image::Type::Filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " fill " << c.fill);
    bar->fillMethod = c.method;
    bar->fillOrigin = c.origin;
    bar->set_fillAmount(c.fill);
    Draw();
    EXPECT_NEAR(AreaOfColour(128), c.wantArea, 1.0f);
  }
  // A horizontal bar from the left fills from the left edge.
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->fillOrigin = 0;
  bar->set_fillAmount(0.25f);
  const Batch2D& b = Draw();
  float minX = 1e9f, maxX = -1e9f;
  for (const Vertex2D& v : b.vertices()) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
  EXPECT_NEAR(minX, 860, 1e-2f);
  EXPECT_NEAR(maxX, 910, 1e-2f);
  // Fill values outside 0..1 are clamped.
  bar->set_fillAmount(3);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
}

TEST_F(UiRendererTest, MasksClipGroupsFadeAndHiddenThingsAreSkipped) {
  GameObject* canvas = MakeCanvas();
  GameObject* view = MakeRect("viewport", canvas, {0, 0}, {300, 300});
  view->AddComponent<RectMask2D>();
  MakeImage("inside", view, {0, 0}, {100, 100}, Color::red());
  MakeImage("outside", view, {600, 0}, {100, 100}, Color::red());
  Image* faded = MakeImage("faded", canvas, {-700, 0}, {100, 100}, Color::green());
  faded->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
  Image* invisible = MakeImage("invisible", canvas, {700, 0}, {100, 100}, Color(0, 0, 1, 0));
  Image* off = MakeImage("off", canvas, {700, 300}, {100, 100});
  off->gameObject()->SetActive(false);
  (void)invisible;
  const Batch2D& b = Draw();
  EXPECT_EQ(UiSystem::Get().lastDrawStats().graphics, 2);
  ASSERT_EQ(b.commands().size(), 2u);
  bool sawClip = false;
  for (const DrawCommand2D& c : b.commands()) {
    if (c.clip.width >= 0) {
      sawClip = true;
      EXPECT_FLOAT_EQ(c.clip.x, 960 - 150);
      EXPECT_FLOAT_EQ(c.clip.width, 300);
      EXPECT_EQ(c.indexCount, 6u);  // only the element inside
    }
  }
  EXPECT_TRUE(sawClip);
  bool sawHalfAlpha = false;
  for (const Vertex2D& v : b.vertices())
    if (v.g == 255 && v.r == 0) sawHalfAlpha = sawHalfAlpha || (v.a == 128);
  EXPECT_TRUE(sawHalfAlpha);
}

TEST_F(UiRendererTest, CanvasesDrawInSortOrder) {
  GameObject* hud = MakeCanvas("HUD", 0);
  GameObject* popup = MakeCanvas("Popup", 10);
  GameObject* back = MakeCanvas("Back", -5);
  MakeImage("a", popup, {}, {100, 100}, Color(1, 0, 0));
  MakeImage("b", hud, {}, {100, 100}, Color(0, 1, 0));
  MakeImage("c", back, {}, {100, 100}, Color(0, 0, 1));
  // A canvas nested in the bottom one that sorts on its own goes over everything; one that does not stays with
  // its parent.
  GameObject* toast = MakeRect("toast", back, {}, {50, 50});
  auto* own = toast->AddComponent<Canvas>();
  own->overrideSorting = true;
  own->sortingOrder = 20;
  MakeImage("d", toast, {}, {50, 50}, Color(1, 1, 0));
  GameObject* inline_ = MakeRect("inline", back, {}, {50, 50});
  inline_->AddComponent<Canvas>()->sortingOrder = 99;
  MakeImage("e", inline_, {}, {50, 50}, Color(0, 1, 1));
  const Batch2D& b = Draw();
  ASSERT_EQ(b.vertices().size(), 20u);
  auto rgb = [&](int quad) {
    const Vertex2D& v = b.vertices()[quad * 4];
    return Color(v.r / 255.0f, v.g / 255.0f, v.b / 255.0f);
  };
  EXPECT_EQ(rgb(0), Color(0, 0, 1));
  EXPECT_EQ(rgb(1), Color(0, 1, 1));
  EXPECT_EQ(rgb(2), Color(0, 1, 0));
  EXPECT_EQ(rgb(3), Color(1, 0, 0));
  EXPECT_EQ(rgb(4), Color(1, 1, 0));
  EXPECT_EQ(UiSystem::Get().lastDrawStats().canvases, 4);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

TEST_F(UiRendererTest, AScenesFirstFrameDrawsEveryElementWhereItsAnchorsPutIt) {
  // Loaded from a file, a label's place comes from its anchors; nobody has asked for it before the first draw.
  WriteContent("scenes/Corner.json", R"({"objects": [{"name": "Canvas", "layer": "UI",
    "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "uiScaleMode": 1, "referenceResolution": [1920, 1080]}],
    "children": [{"name": "Label", "layer": "UI",
      "transform": {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-20, -20],
                    "sizeDelta": [300, 60], "pivot": [1, 1]},
      "components": [{"type": "Text", "text": "Top right", "fontSize": 40}]}]}]})");
  SceneManager::LoadScene("Corner");
  const Batch2D& b = Draw();
  ASSERT_FALSE(b.vertices().empty());
  for (const Vertex2D& v : b.vertices()) {
    EXPECT_GT(v.x, 1550.0f);
    EXPECT_GT(v.y, 980.0f);
  }
}

}  // namespace
}  // namespace sky
