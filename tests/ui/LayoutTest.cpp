// Layout groups and fitters: rows stacked with padding and spacing, spare room shared out, a list's content that
// grows with its rows inside a scroll view, texts that report their size, and an immediate rebuild.
#include "UiTestSupport.h"

namespace sky {
namespace {

using test::Near;

class LayoutTest : public test::UiTest {
 protected:
  // Top edge and height of a child in its parent's space.
  static Vector2 TopAndHeight(RectTransform* rt) {
    Vector3 lp = rt->localPosition();
    Rect r = rt->rect();
    return {lp.y + r.yMax(), r.height};
  }
  RectTransform* Row(GameObject* parent, float preferredHeight, float flexibleHeight = -1) {
    GameObject* go = MakeRect("row", parent, {}, {10, 10});
    auto* le = go->AddComponent<LayoutElement>();
    le->set_preferredHeight(preferredHeight);
    le->set_flexibleHeight(flexibleHeight);
    go->AddComponent<Image>();
    return Rt(go);
  }
};

TEST_F(LayoutTest, VerticalGroupStacksRowsWithPaddingAndSpacing) {
  GameObject* canvas = MakeCanvas();
  GameObject* panel = MakeRect("panel", canvas, {}, {300, 400});
  auto* group = panel->AddComponent<VerticalLayoutGroup>();
  group->padding = {5, 15, 10, 0};
  group->spacing = 4;
  group->childForceExpandHeight = false;
  RectTransform* a = Row(panel, 40);
  RectTransform* b = Row(panel, 60);
  RectTransform* hidden = Row(panel, 500);
  hidden->gameObject()->SetActive(false);
  RectTransform* c = Row(panel, 20);
  Step();
  // Rows start at the top inside the padding and take the width between the side paddings.
  EXPECT_TRUE(Near(TopAndHeight(a), {200 - 10, 40}));
  EXPECT_TRUE(Near(TopAndHeight(b), {200 - 10 - 40 - 4, 60}));
  EXPECT_TRUE(Near(TopAndHeight(c), {200 - 10 - 40 - 4 - 60 - 4, 20}));
  EXPECT_NEAR(a->rect().width, 300 - 5 - 15, 1e-3f);
  EXPECT_NEAR(a->localPosition().x + a->rect().x, -150 + 5, 1e-3f);
  EXPECT_FLOAT_EQ(group->preferredHeight(), 10 + 40 + 4 + 60 + 4 + 20);

  // Bottom alignment moves the whole stack down; a row switched on joins the layout in the next frame.
  group->childAlignment = TextAnchor::LowerCenter;
  hidden->gameObject()->SetActive(true);
  hidden->GetComponent<LayoutElement>()->set_preferredHeight(30);
  Step();
  float used = 10 + 40 + 4 + 60 + 4 + 30 + 4 + 20;
  EXPECT_TRUE(Near(TopAndHeight(a), {-200 + used - 10, 40}));
  EXPECT_TRUE(Near(TopAndHeight(hidden), {-200 + 20 + 4 + 30, 30}));
}

TEST_F(LayoutTest, SpareRoomGoesToFlexibleOrForceExpandedChildren) {
  struct Case {
    const char* what;
    bool controlHeight, forceExpand;
    float flexA, flexB;
    float wantA, wantB;
  };
  // A 200-high panel, two rows preferring 40 and 60: 100 spare.
  const Case cases[] = {
      {"sized by preference only", true, false, -1, -1, 40, 60},
      {"force expand shares the rest evenly", true, true, -1, -1, 90, 110},
      {"flexible weights share it 1:3", true, false, 1, 3, 65, 135},
      {"sizes left alone without size control", false, true, -1, -1, 10, 10},
  };
  GameObject* canvas = MakeCanvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* panel = MakeRect(c.what, canvas, {}, {100, 200});
    auto* group = panel->AddComponent<VerticalLayoutGroup>();
    group->childControlHeight = c.controlHeight;
    group->childForceExpandHeight = c.forceExpand;
    RectTransform* a = Row(panel, 40, c.flexA);
    RectTransform* b = Row(panel, 60, c.flexB);
    LayoutRebuilder::ForceRebuildLayoutImmediate(Rt(panel));
    EXPECT_NEAR(a->rect().height, c.wantA, 1e-3f);
    EXPECT_NEAR(b->rect().height, c.wantB, 1e-3f);
  }
}

TEST_F(LayoutTest, ScrollListContentGrowsWithItsRowsAndScrolls) {
  GameObject* canvas = MakeCanvas();
  GameObject* view = MakeRect("Scroll View", canvas, {0, 0}, {400, 300});
  view->AddComponent<Image>();
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  scroll->inertia = false;
  GameObject* content = MakeRect("Content", view, {}, {0, 0});
  RectTransform* crt = Rt(content);
  crt->set_anchorMin({0, 1});
  crt->set_anchorMax({1, 1});
  crt->set_pivot({0.5f, 1});
  auto* group = content->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->childForceExpandHeight = false;
  auto* fitter = content->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  scroll->content.Reset(crt);
  scroll->viewport.Reset(Rt(view));
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(Row(content, 50));
  Step();
  EXPECT_NEAR(crt->rect().height, 10 * 50 + 9 * 10, 1e-3f);
  // Row 3 sits three strides below the top of the list, which is the top of the view.
  Vector3 corners[4];
  rows[3]->GetWorldCorners(corners);
  EXPECT_NEAR(corners[1].y, 540 + 150 - 3 * 60, 1e-2f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);

  // A drag begins once the pointer has moved past the threshold; from there the content follows it. Dragging up
  // by 200 pixels shows later rows; the list stops at its end.
  Vector2 start{960, 540};
  MouseTo(start);
  MouseDown();
  MouseTo(start + Vector2(0, 20));
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 1e-2f);
  MouseTo(start + Vector2(0, 220));
  MouseUp();
  EXPECT_NEAR(crt->anchoredPosition().y, 200, 1e-2f);
  rows[3]->GetWorldCorners(corners);
  EXPECT_NEAR(corners[1].y, 540 + 150 - 3 * 60 + 200, 1e-2f);
  MouseTo(start);
  MouseDown();
  MouseTo(start + Vector2(0, 20));
  MouseTo(start + Vector2(0, 2000));
  MouseUp();
  EXPECT_NEAR(crt->anchoredPosition().y, 590 - 300, 1e-2f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);

  // Two notches of the wheel away from the player scroll back up; the normalized position jumps to the top.
  scroll->scrollSensitivity = 30;
  MouseTo(start);
  input.Scroll({0, 2});
  Step();
  EXPECT_NEAR(crt->anchoredPosition().y, 290 - 60, 1e-2f);
  scroll->set_verticalNormalizedPosition(1);
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 1e-2f);
}

TEST_F(LayoutTest, TextsReportTheirSizeToLayouts) {
  GameObject* canvas = MakeCanvas();
  GameObject* bar = MakeRect("bar", canvas, {}, {1000, 60});
  auto* group = bar->AddComponent<HorizontalLayoutGroup>();
  group->childForceExpandWidth = false;
  group->spacing = 20;
  auto* shortLabel = MakeRect("coins", bar)->AddComponent<Text>();
  shortLabel->set_text("42");
  shortLabel->fontSize = 30;
  auto* longLabel = MakeRect("name", bar)->AddComponent<Text>();
  longLabel->set_text("GuestUser1a2b");
  longLabel->fontSize = 30;
  Step();
  float w1 = shortLabel->preferredWidth(), w2 = longLabel->preferredWidth();
  ASSERT_GT(w1, 0);
  EXPECT_GT(w2, 4 * w1);
  EXPECT_NEAR(Rt(shortLabel)->rect().width, w1, 1e-3f);
  EXPECT_NEAR(Rt(longLabel)->localPosition().x + Rt(longLabel)->rect().x, -500 + w1 + 20, 1e-2f);

  // Changing the text relays out in the same frame when asked for at once.
  shortLabel->set_text("4200000");
  LayoutRebuilder::ForceRebuildLayoutImmediate(Rt(bar));
  EXPECT_NEAR(Rt(shortLabel)->rect().width, shortLabel->preferredWidth(), 1e-3f);
  EXPECT_GT(shortLabel->preferredWidth(), 3 * w1);
}

}  // namespace
}  // namespace sky
