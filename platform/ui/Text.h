// A text label: UTF-8 text in a TrueType font at a size, coloured (with rich-text colour tags), aligned in its
// rectangle, wrapped at its width or running over, cut at its height or running over. Measuring and layout work
// without GL; the glyph atlas is baked on the CPU at the size the canvas draws it. Layouts ask it for the size
// the text wants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutInterfaces.h"
#include "platform/ui/RichText.h"

namespace sky {

enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };
// Bold and italic are accepted and drawn in the regular face.
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Text : public Graphic, public ILayoutElement {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string value) { text_ = std::move(value); }

  // The font; DejaVu Sans when none is set.
  const FontPtr& font() const;
  void set_font(FontPtr f) { font_ = std::move(f); }
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // Shrinks or grows the size (between the limits) to the largest that fits the rectangle.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // After layout: the text without markup, the size used, and the lines shown.
  const std::string& visibleText() const;
  int fontSizeUsed() const;
  int lineCount() const;
  // The rectangle the shown glyphs cover, in local space (empty when nothing is shown).
  Rect glyphBounds() const;

  const Texture* mainTexture(float pixelScale) const override;
  void Populate(UiQuadSink& sink, float pixelScale) const override;

  void CalculateLayoutInputHorizontal() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  Text() = default;

 private:
  struct Glyph {
    uint32_t codepoint;
    float x, baseline;
    Color color;
    bool colored;
  };
  // Everything the layout depends on; a change in any of them lays the text out again.
  struct Key {
    std::string text;
    const Font* font = nullptr;
    int fontSize = 0;
    float lineSpacing = 0;
    bool rich = false;
    TextAnchor alignment{};
    HorizontalWrapMode wrap{};
    VerticalWrapMode vertical{};
    bool bestFit = false;
    int minSize = 0, maxSize = 0;
    float width = -1, height = -1;
  };

  bool KeyMatches(const Key& k, const Rect& r) const;
  void FillKey(Key& k, const Rect& r) const;
  void EnsureLayout() const;
  float WrappedHeight(float size, float width) const;
  bool Fits(float size, const Rect& r) const;

  std::string text_;
  FontPtr font_;

  mutable Key key_;
  mutable bool laidOut_ = false;
  mutable std::string visible_;
  mutable std::vector<RichTextRun> runs_;
  mutable std::vector<Glyph> glyphs_;
  mutable int usedSize_ = 0;
  mutable int shownLines_ = 0;
  mutable std::vector<std::pair<size_t, size_t>> lines_;
  mutable std::vector<std::pair<size_t, size_t>> scratchLines_;
  mutable Rect bounds_;
  mutable float prefWidth_ = 0;
  mutable float prefHeight_ = 0;
};

}  // namespace sky
