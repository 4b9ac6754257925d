// Texts without GL: rich-text markup, wrapping, alignment, cutting at the rectangle, best fit.
#include "UiTestSupport.h"

namespace sky {
namespace {

TEST(RichText, TagsAreStrippedAndColoursRunToTheirEnd) {
  struct Case {
    const char* input;
    const char* visible;
    // Counts the stretches after a colour change, so the plain text behind a closing tag counts
    // too: "x</color>y" after a red tag gives 2, red from 0 and plain from 1. A colour opened at
    // the very end covers no characters and gives 0.
    int runs;
  };
  const Case cases[] = {
      {"plain", "plain", 0},
      {"<color=#CA8942>Coins - <color=#A4A2A2>Collect 100", "Coins - Collect 100", 2},
      {"<b>bold</b> and <i>it</i><size=40>big</size>", "bold and itbig", 0},
      {"<color=red>x</color>y", "xy", 2},
      {"a < b and <unknown> stay", "a < b and <unknown> stay", 0},
      {"<color=nonsense>kept</color>", "<color=nonsense>kept", 0},
      {"end<color=#fff>", "end", 0},
  };
  // Both are reused by every call below, so ParseRichText has to replace their contents rather
  // than append.
  std::string visible;
  std::vector<RichTextRun> runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ParseRichText(c.input, visible, runs);
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(static_cast<int>(runs.size()), c.runs);
  }
  // The achievement row: the name in the first colour, the description in the second, both left open.
  ParseRichText("<color=#CA8942>Coins - <color=#A4A2A2>Collect 100", visible, runs);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].begin, 0u);
  EXPECT_EQ(runs[0].color, Color(0xCA / 255.0f, 0x89 / 255.0f, 0x42 / 255.0f));
  // Offsets index the visible text, not the markup: "Coins - " is 8 characters long.
  EXPECT_EQ(runs[1].begin, 8u);
  EXPECT_EQ(runs[1].color, Color(0xA4 / 255.0f, 0xA2 / 255.0f, 0xA2 / 255.0f));
  // Closing a nested colour returns to the outer one.
  ParseRichText("<color=red>a<color=blue>b</color>c</color>d", visible, runs);
  // One run per letter: a red, b blue, c red again, d plain. The last must exist with colored
  // unset, or the red would run on over d.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[2].color, Color::red());
  EXPECT_FALSE(runs[3].colored);
}

class TextTest : public test::UiTest {
 protected:
  Text* Label(const std::string& s, Vector2 size, int fontSize = 32) {
    auto* t = MakeRect("label", MakeCanvas(), {}, size)->AddComponent<Text>();
    t->set_text(s);
    t->fontSize = fontSize;
    return t;
  }
};

TEST_F(TextTest, WrapsAtItsWidthAndAlignsInItsRectangle) {
  ASSERT_NE(Font::Default(), nullptr) << "DejaVu Sans is needed for text";
  Text* t = Label("Collect one hundred coins in a single run", {300, 400});
  EXPECT_GE(t->lineCount(), 3);
  EXPECT_LE(t->glyphBounds().width, 300 + 1e-3f);

  // No Step follows, so the line count and bounds must reflect the new mode as soon as they are
  // asked for.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(t->lineCount(), 1);
  EXPECT_GT(t->glyphBounds().width, 300);

  struct AlignCase {
    TextAnchor anchor;
    // Since y grows upwards, the end in v is the top edge: UpperLeft is {-1, 1}.
    int h, v;  // -1 start, 0 middle, 1 end
  };
  const AlignCase cases[] = {{TextAnchor::UpperLeft, -1, 1},    {TextAnchor::MiddleCenter, 0, 0},
                             {TextAnchor::LowerRight, 1, -1},   {TextAnchor::UpperRight, 1, 1},
                             {TextAnchor::LowerLeft, -1, -1}};
  t->set_text("x1.2");
  Rect r = Rt(t)->rect();
  for (const AlignCase& c : cases) {
    t->alignment = c.anchor;
    Rect g = t->glyphBounds();
    SCOPED_TRACE(static_cast<int>(c.anchor));
    // The glyphs' edge (or centre) that the alignment names meets the rectangle's.
    float gx = c.h < 0 ? g.x : (c.h == 0 ? g.center().x : g.xMax());
    float rx = c.h < 0 ? r.x : (c.h == 0 ? r.center().x : r.xMax());
    float gy = c.v < 0 ? g.y : (c.v == 0 ? g.center().y : g.yMax());
    float ry = c.v < 0 ? r.y : (c.v == 0 ? r.center().y : r.yMax());
    EXPECT_NEAR(gx, rx, 1e-3f);
    EXPECT_NEAR(gy, ry, 1.0f);
  }
}

TEST_F(TextTest, CutsLinesThatDoNotFitUnlessToldToOverflow) {
  Text* t = Label("one\ntwo\nthree\nfour", {400, 80});
  float line = t->font()->LineHeight(32);
  // With 80 between two and three line heights, exactly two lines fit; a font with other metrics
  // stops the test here instead of failing on the count.
  ASSERT_LT(2 * line, 80);
  ASSERT_GT(3 * line, 80);
  EXPECT_EQ(t->lineCount(), 2);
  // Cutting affects only the lines laid out; the parsed string stays whole.
  EXPECT_EQ(t->visibleText(), "one\ntwo\nthree\nfour");
  t->verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(t->lineCount(), 4);
  // The preferred height comes from the four lines, not from the 80-high rectangle.
  EXPECT_NEAR(t->preferredHeight(), 4 * line, 1e-3f);
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = Label("5040", {200, 100}, 14);
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 10;
  // Set far above what a 100-high rectangle can hold, so the rectangle and not this limit ends the
  // search; otherwise the next size up could still fit.
  t->resizeTextMaxSize = 300;
  int size = t->fontSizeUsed();
  EXPECT_GT(size, 14);
  EXPECT_LE(t->glyphBounds().width, 200 + 0.01f);
  // One size up would not fit.
  bool nextFits = t->font()->MeasureWidth("5040", static_cast<float>(size + 1)) <= 200 &&
                  t->font()->LineHeight(static_cast<float>(size + 1)) <= 100;
  EXPECT_FALSE(nextFits);
}

}  // namespace
}  // namespace sky
