/*
 * Lays out a label's text as positioned glyphs and hands them to a sink as textured quads. The
 * getters for results, the preferred sizes, mainTexture and Populate first call EnsureLayout,
 * which rebuilds the cached layout only when the text, font, settings or rectangle size differ
 * from the stored key. The layout is in local units, so the drawing scale stays out of the key and
 * Populate looks up the atlas for it on each call. The cache is mutable, so these const calls do
 * write to the object.
 */
#include "platform/ui/Text.h"

#include <algorithm>

namespace sky {

// Returns a reference, so the fallback must outlive the call; one static is made on first need and
// shared by the labels without a font.
const FontPtr& Text::font() const {
  if (font_) return font_;
  static const FontPtr fallback = Font::Default();
  return fallback;
}

// Has to cover the same inputs as KeyMatches: a new setting that affects layout must go into both,
// or old glyphs stay on screen. The label's colour is left out because Populate reads it afresh.
void Text::FillKey(Key& k, const Rect& r) const {
  k.text = text_;
  k.font = font().get();
  k.fontSize = fontSize;
  k.lineSpacing = lineSpacing;
  k.rich = supportRichText;
  k.alignment = alignment;
  k.wrap = horizontalOverflow;
  k.vertical = verticalOverflow;
  k.bestFit = resizeTextForBestFit;
  k.minSize = resizeTextMinSize;
  k.maxSize = resizeTextMaxSize;
  k.width = r.width;
  k.height = r.height;
}

bool Text::KeyMatches(const Key& k, const Rect& r) const {
  // The text is compared last, so a change in a cheap field is found before any characters are
  // read.
  return k.font == font().get() && k.fontSize == fontSize && k.lineSpacing == lineSpacing &&
         k.rich == supportRichText && k.alignment == alignment && k.wrap == horizontalOverflow &&
         k.vertical == verticalOverflow && k.bestFit == resizeTextForBestFit && k.minSize == resizeTextMinSize &&
         k.maxSize == resizeTextMaxSize && k.width == r.width && k.height == r.height && k.text == text_;
}

float Text::WrappedHeight(float size, float width) const {
  const Font* f = font().get();
  if (!f) return 0;
  // Uses scratchLines_ so that measuring never overwrites lines_, which holds the breaks of the
  // final layout.
  f->BreakLines(visible_, size, width, horizontalOverflow == HorizontalWrapMode::Wrap, scratchLines_);
  return static_cast<float>(scratchLines_.size()) * f->LineHeight(size) * lineSpacing;
}

// Tells whether the text at this size stays inside the rectangle, for the best-fit search. Wrapped
// lines are measured again, so one that BreakLines leaves too wide still rejects the size. The
// 0.01 slack keeps float rounding from rejecting text that fills the rectangle exactly.
bool Text::Fits(float size, const Rect& r) const {
  const Font* f = font().get();
  if (!f) return true;
  if (horizontalOverflow == HorizontalWrapMode::Wrap) {
    f->BreakLines(visible_, size, r.width, true, scratchLines_);
    for (auto [b, e] : scratchLines_)
      if (f->MeasureWidth(std::string_view(visible_).substr(b, e - b), size) > r.width + 0.01f) return false;
    return static_cast<float>(scratchLines_.size()) * f->LineHeight(size) * lineSpacing <= r.height + 0.01f;
  }
  Vector2 m = f->MeasureText(visible_, size);
  return m.x <= r.width + 0.01f && WrappedHeight(size, r.width) <= r.height + 0.01f;
}

void Text::EnsureLayout() const {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect();
  if (laidOut_ && KeyMatches(key_, r)) return;
  FillKey(key_, r);
  // Set before the early return below, so a label with no font or no positive size is also cached,
  // with empty results.
  laidOut_ = true;
  if (supportRichText) {
    ParseRichText(text_, visible_, runs_);
  } else {
    visible_ = text_;
    runs_.clear();
  }
  glyphs_.clear();
  shownLines_ = 0;
  bounds_ = Rect();
  usedSize_ = fontSize;
  prefWidth_ = prefHeight_ = 0;
  Font* f = font().get();
  if (!f || fontSize <= 0) return;
  // What layouts ask for, at the set size (best fit only changes what is drawn).
  prefWidth_ = f->MeasureText(visible_, static_cast<float>(fontSize)).x;
  // The height is for the current width, so with wrapping a narrower rectangle can ask for more
  // height.
  prefHeight_ = WrappedHeight(static_cast<float>(fontSize), r.width);

  float size = static_cast<float>(fontSize);
  if (resizeTextForBestFit) {
    // Accepts the two limits in either order and keeps the lower one at 1 or more.
    int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize)), hi = std::max(resizeTextMinSize, resizeTextMaxSize);
    int best = lo;
    // Binary search for the largest size that fits, relying on smaller sizes fitting whenever a
    // larger one does. With limits 10 to 40 and 22 the largest fit, it tries 25, 17, 21, 23 and
    // 22. If nothing fits, the lower limit is used.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (Fits(static_cast<float>(mid), r)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    usedSize_ = best;
    size = static_cast<float>(best);
  }

  std::vector<std::pair<size_t, size_t>>& lines = lines_;
  f->BreakLines(visible_, size, r.width, horizontalOverflow == HorizontalWrapMode::Wrap, lines);

  const float lineH = f->LineHeight(size) * lineSpacing;
  const float total = lineH * static_cast<float>(lines.size());
  const int a = static_cast<int>(alignment);
  // Anchors are numbered row by row, so MiddleRight (5) gives row 1 and column 2. The clamps keep
  // values outside the enum within the grid.
  const int vAlign = std::clamp(a / 3, 0, 2), hAlign = std::clamp(a % 3, 0, 2);
  // Y grows upwards, and this is the top of the first line. In a rectangle from 0 to 100 with 40
  // of text, it is 100, 70 or 40.
  float top = vAlign == 0 ? r.yMax() : (vAlign == 1 ? r.center().y + total * 0.5f : r.y + total);
  const float ascent = f->Ascent(size), descent = f->Descent(size);
  std::string_view vis(visible_);
  // Counts the runs that begin at or before the current byte, so the active one is `run - 1`. It
  // only moves forward, which needs runs sorted by start; bytes of skipped lines are caught up at
  // the next glyph.
  size_t run = 0;
  bool haveBounds = false;
  float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    float lineTop = top - lineH * static_cast<float>(i);
    float lineBottom = lineTop - lineH;
    // Truncation drops whole lines rather than cutting glyphs. It must continue, not break,
    // because centred or bottom-aligned text can lose its first lines and still show later ones.
    if (verticalOverflow == VerticalWrapMode::Truncate && (lineBottom < r.y - 0.5f || lineTop > r.yMax() + 0.5f))
      continue;
    auto [b, e] = lines[i];
    std::string_view line = vis.substr(b, e - b);
    float w = f->MeasureWidth(line, size);
    float x = hAlign == 0 ? r.x : (hAlign == 1 ? r.x + (r.width - w) * 0.5f : r.xMax() - w);
    float baseline = lineTop - ascent;
    // Starts again on each line, so no kerning is applied across a line break.
    uint32_t prev = 0;
    for (size_t pos = 0; pos < line.size();) {
      // Taken before DecodeUtf8 moves `pos` on; run starts are compared as byte offsets into
      // visible_, not into the line.
      size_t byte = b + pos;
      uint32_t cp = DecodeUtf8(line, pos);
      if (prev) x += f->Kerning(prev, cp, size);
      while (run < runs_.size() && runs_[run].begin <= byte) ++run;
      Glyph g{cp, x, baseline, Color(), false};
      if (run > 0 && runs_[run - 1].colored) {
        g.color = runs_[run - 1].color;
        g.colored = true;
      }
      glyphs_.push_back(g);
      float adv = f->Advance(cp, size);
      if (!haveBounds) {
        // Bounds use advance, ascent and descent rather than the inked shape, so spaces count too.
        // Descent is added, so it is expected to be zero or negative.
        bx0 = x, bx1 = x + adv, by0 = baseline + descent, by1 = baseline + ascent;
        haveBounds = true;
      } else {
        bx0 = std::min(bx0, x), bx1 = std::max(bx1, x + adv);
        by0 = std::min(by0, baseline + descent), by1 = std::max(by1, baseline + ascent);
      }
      x += adv;
      prev = cp;
    }
    ++shownLines_;
  }
  if (haveBounds) bounds_ = Rect(bx0, by0, bx1 - bx0, by1 - by0);
}

const std::string& Text::visibleText() const {
  EnsureLayout();
  return visible_;
}

int Text::fontSizeUsed() const {
  EnsureLayout();
  return usedSize_;
}

int Text::lineCount() const {
  EnsureLayout();
  return shownLines_;
}

Rect Text::glyphBounds() const {
  EnsureLayout();
  return bounds_;
}

const Texture* Text::mainTexture(float pixelScale) const {
  EnsureLayout();
  Font* f = font().get();
  if (!f || usedSize_ <= 0) return nullptr;
  // Must ask for the same size as Populate, or the quads' texture coordinates would refer to a
  // different atlas.
  return f->AtlasFor(static_cast<float>(usedSize_) * pixelScale).texture().get();
}

void Text::Populate(UiQuadSink& sink, float pixelScale) const {
  EnsureLayout();
  Font* f = font().get();
  if (!f || glyphs_.empty()) return;
  const FontAtlas& atlas = f->AtlasFor(static_cast<float>(usedSize_) * pixelScale);
  // Atlas pixels to local units: the atlas was baked near the drawn pixel size, the layout is in local units.
  const float k = static_cast<float>(usedSize_) / static_cast<float>(atlas.pixelSize());
  const Color base = color();
  for (const Glyph& gl : glyphs_) {
    const FontAtlas::Glyph& g = atlas.Find(gl.codepoint);
    if (!(g.x1 > g.x0 && g.y1 > g.y0)) continue;
    // Corners run bottom-left, top-left, top-right, bottom-right; `uvs` must keep the same order.
    const Vector2 pos[4] = {{gl.x + g.x0 * k, gl.baseline + g.y0 * k},
                            {gl.x + g.x0 * k, gl.baseline + g.y1 * k},
                            {gl.x + g.x1 * k, gl.baseline + g.y1 * k},
                            {gl.x + g.x1 * k, gl.baseline + g.y0 * k}};
    const Vector2 uvs[4] = {{g.u0, g.v0}, {g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}};
    // A tag replaces the label's colour but its alpha is multiplied, so fading the label fades
    // tagged text too: 0.5 times 0.5 gives 0.25.
    Color c = gl.colored ? Color(gl.color.r, gl.color.g, gl.color.b, gl.color.a * base.a) : base;
    sink.Add(pos, uvs, c);
  }
}

float Text::preferredWidth() const {
  EnsureLayout();
  return prefWidth_;
}

float Text::preferredHeight() const {
  EnsureLayout();
  return prefHeight_;
}

// A visitor that changes these values need not mark the layout stale, since the next EnsureLayout
// compares them with the key.
void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("text", text_);
  v("font", font_);
  v("fontSize", fontSize);
  v("fontStyle", fontStyle);
  v("lineSpacing", lineSpacing);
  v("supportRichText", supportRichText);
  v("alignment", alignment);
  v("horizontalOverflow", horizontalOverflow);
  v("verticalOverflow", verticalOverflow);
  v("resizeTextForBestFit", resizeTextForBestFit);
  v("resizeTextMinSize", resizeTextMinSize);
  v("resizeTextMaxSize", resizeTextMaxSize);
}

}  // namespace sky
