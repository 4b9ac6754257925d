// Rectangles against their parents: anchors, pivots and offsets, children that follow a resized parent, moves made
// through the plain transform, reparenting and copies, scene files, and canvases fitted to two window sizes.
#include "UiTestSupport.h"

namespace sky {
namespace {

using test::Near;

class RectTransformTest : public test::UiTest {};

struct PlacementCase {
  const char* what;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect wantRect;           // local rectangle
  Vector2 wantLowerLeft;   // in the parent's space
};

TEST_F(RectTransformTest, AnchorsPivotAndSizePlaceTheRectangleInItsParent) {
  // Parent: 400 x 200, centred on the origin, so its rectangle runs from (-200, -100) to (200, 100).
  const PlacementCase cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {-50, -25, 100, 50}, {-50, -25}},
      {"top-right corner, pivot in the corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 30}, {-50, -30, 50, 30},
       {140, 50}},
      {"stretched with a 10 margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {-190, -90, 380, 180},
       {-190, -90}},
      {"stretched across the top, 40 high", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}, {-200, -40, 400, 40},
       {-200, 60}},
  };
  GameObject* parent = MakeRect("parent", nullptr, {}, {400, 200});
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = Rt(MakeRect(c.what, parent));
    rt->set_anchorMin(c.anchorMin);
    rt->set_anchorMax(c.anchorMax);
    rt->set_pivot(c.pivot);
    rt->set_sizeDelta(c.sizeDelta);
    rt->set_anchoredPosition(c.anchoredPosition);
    Rect r = rt->rect();
    EXPECT_TRUE(Near({r.x, r.y}, {c.wantRect.x, c.wantRect.y}));
    EXPECT_TRUE(Near(r.size(), c.wantRect.size()));
    Vector3 lp = rt->localPosition();
    EXPECT_TRUE(Near({lp.x + r.x, lp.y + r.y}, c.wantLowerLeft));
  }
}

TEST_F(RectTransformTest, ChildrenFollowWhenTheParentIsResizedOrMoved) {
  GameObject* parent = MakeRect("parent", nullptr, {}, {400, 200});
  RectTransform* fill = Rt(MakeRect("fill", parent));
  fill->set_anchorMin({0, 0});
  fill->set_anchorMax({1, 1});
  fill->set_offsetMin({10, 10});
  fill->set_offsetMax({-10, -10});
  RectTransform* badge = Rt(MakeRect("badge", parent, {-5, -5}, {50, 20}));
  badge->set_anchorMin({1, 1});
  badge->set_anchorMax({1, 1});
  badge->set_pivot({1, 1});
  RectTransform* grandchild = Rt(MakeRect("dot", badge->gameObject(), {}, {4, 4}));

  Rt(parent)->set_sizeDelta({800, 400});
  Rt(parent)->set_anchoredPosition({1000, 500});
  EXPECT_TRUE(Near(fill->rect().size(), {780, 380}));
  Vector3 corners[4];
  badge->GetWorldCorners(corners);
  EXPECT_TRUE(Near({corners[2].x, corners[2].y}, {1000 + 400 - 5, 500 + 200 - 5}));
  // The grandchild sits in the middle of the badge, wherever the badge went.
  grandchild->GetWorldCorners(corners);
  EXPECT_TRUE(Near({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2}, {1395 - 25, 695 - 10}));
}

TEST_F(RectTransformTest, MovesThroughThePlainTransformBecomeTheAnchoredPosition) {
  GameObject* parent = MakeRect("parent", nullptr, {}, {400, 200});
  RectTransform* card = Rt(MakeRect("card", parent, {}, {100, 100}));
  card->set_anchorMin({0, 0});
  card->set_anchorMax({0, 0});
  card->set_anchoredPosition({60, 60});
  // A local-move tween or any code that writes the local position directly.
  card->set_localPosition({-100, 0, 5});
  EXPECT_TRUE(Near(card->anchoredPosition(), {100, 100}));
  Rt(parent)->set_sizeDelta({800, 400});
  EXPECT_TRUE(Near(card->anchoredPosition(), {100, 100}));
  EXPECT_TRUE(Near(Vector2(card->localPosition()), {-300, -100}));
  EXPECT_FLOAT_EQ(card->localPosition().z, 5);

  // Reparenting without keeping the world pose keeps the anchored position against the new parent.
  GameObject* other = MakeRect("other", nullptr, {0, 0}, {1000, 1000});
  card->SetParent(Rt(other), false);
  EXPECT_TRUE(Near(card->anchoredPosition(), {100, 100}));
  EXPECT_TRUE(Near(Vector2(card->localPosition()), {-400, -400}));
  // Keeping the world pose keeps where it is on screen.
  Vector3 before = card->position();
  card->SetParent(Rt(parent), true);
  EXPECT_TRUE(Near(Vector2(card->position()), Vector2(before)));
}

TEST_F(RectTransformTest, ScenesAndCopiesKeepAnchoredPlacement) {
  WriteContent("prefabs/Row.json", R"({"name": "Row", "transform": {"type": "RectTransform",
      "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -10], "sizeDelta": [-20, 40]},
      "components": [{"type": "Image", "color": "#FF0000"}]})");
  WriteContent("scenes/Menu.json", R"({"objects": [
      {"id": "canvas", "name": "Canvas", "transform": {"type": "RectTransform"},
       "components": [{"type": "Canvas", "sortingOrder": 3}, {"type": "CanvasScaler", "matchWidthOrHeight": 0.5},
                      {"type": "GraphicRaycaster"}],
       "children": [{"name": "List", "transform": {"type": "RectTransform", "sizeDelta": [600, 400]},
                     "children": [{"prefab": "Row"}]}]}]})");
  SceneManager::LoadScene("Menu");
  Step(2);
  GameObject* list = GameObject::Find("Canvas/List");
  ASSERT_NE(list, nullptr);
  RectTransform* row = Rt(list->transform()->GetChild(0)->gameObject());
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(Near(row->rect().size(), {580, 40}));
  EXPECT_TRUE(Near(row->anchoredPosition(), {0, -10}));
  EXPECT_EQ(list->transform()->parent()->gameObject()->GetComponent<Canvas>()->sortingOrder, 3);

  // A copy made under another parent keeps its anchored placement there.
  GameObject* wide = MakeRect("wide", nullptr, {}, {1000, 300});
  GameObject* copy = Instantiate(row->gameObject(), wide->transform());
  EXPECT_TRUE(Near(Rt(copy)->rect().size(), {980, 40}));
  Vector3 corners[4];
  Rt(copy)->GetWorldCorners(corners);
  EXPECT_TRUE(Near({corners[1].x, corners[1].y}, {-490, 150 - 10}));
  EXPECT_EQ(copy->GetComponent<Image>()->color(), Color::red());
}

TEST_F(RectTransformTest, CanvasScalesFromTheReferenceResolutionToTheWindow) {
  struct WindowCase {
    int width, height;
    float match;
    float wantScale;
    ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight;
    bool followOrientation = false;
  };
  const WindowCase cases[] = {
      {1920, 1080, 0, 1.0f},
      {1280, 720, 0, 2.0f / 3.0f},
      {1280, 720, 1, 2.0f / 3.0f},
      // 4:3: matching the width or the height gives different scales, a blend lies between them geometrically.
      {1024, 768, 0, 1024.0f / 1920.0f},
      {1024, 768, 1, 768.0f / 1080.0f},
      {1024, 768, 0.5f, std::sqrt((1024.0f / 1920.0f) * (768.0f / 1080.0f))},
      // A portrait window squeezes the landscape reference into its narrow side, unless the reference turns
      // with the window; landscape windows (ultrawide included) are the same either way.
      {540, 960, 0, 540.0f / 1920.0f, ScreenMatchMode::Expand},
      {540, 960, 0, 540.0f / 1080.0f, ScreenMatchMode::Expand, true},
      {720, 1280, 0, 720.0f / 1080.0f, ScreenMatchMode::MatchWidthOrHeight, true},
      {540, 700, 0, 700.0f / 1920.0f, ScreenMatchMode::Expand, true},
      {2560, 1080, 0, 1.0f, ScreenMatchMode::Expand, true},
      {1280, 720, 0, 2.0f / 3.0f, ScreenMatchMode::Expand, true},
  };
  GameObject* canvas = MakeCanvas();
  RectTransform* corner = Rt(MakeRect("pause", canvas, {-20, -20}, {120, 120}));
  corner->set_anchorMin({1, 1});
  corner->set_anchorMax({1, 1});
  corner->set_pivot({1, 1});
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match << " mode "
                                    << int(c.mode) << (c.followOrientation ? " turned" : ""));
    Screen::SetSize(c.width, c.height);
    auto* scaler = canvas->GetComponent<CanvasScaler>();
    scaler->matchWidthOrHeight = c.match;
    scaler->screenMatchMode = c.mode;
    scaler->followOrientation = c.followOrientation;
    Step();
    float s = canvas->GetComponent<Canvas>()->scaleFactor();
    EXPECT_NEAR(s, c.wantScale, 1e-4f);
    // The canvas covers the window exactly, and the button keeps its margin in reference pixels.
    Vector3 corners[4];
    Rt(canvas)->GetWorldCorners(corners);
    EXPECT_TRUE(Near({corners[0].x, corners[0].y}, {0, 0}, 1e-2f));
    EXPECT_TRUE(Near({corners[2].x, corners[2].y}, {float(c.width), float(c.height)}, 1e-2f));
    corner->GetWorldCorners(corners);
    EXPECT_TRUE(Near({corners[2].x, corners[2].y}, {c.width - 20 * s, c.height - 20 * s}, 1e-2f));
    EXPECT_NEAR(corners[2].x - corners[0].x, 120 * s, 1e-2f);
  }
}

}  // namespace
}  // namespace sky
