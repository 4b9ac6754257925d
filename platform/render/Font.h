// TrueType fonts through FreeType: metrics and text measuring work without GL (layout runs headless), and a
// glyph atlas per pixel size is baked on the CPU on first use and uploaded when first drawn. FreeType rather
// than a single-header reader: a font file is outside input, and FreeType stands up to damaged ones.
// Sizes are em sizes in pixels; text is UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/Texture.h"

struct FT_FaceRec_;

namespace sky {

class FontAtlas {
 public:
  struct Glyph {
    // Quad corners relative to the pen on the baseline, y up; UVs in the atlas (v up).
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    float advance;
  };
  int pixelSize() const { return pixelSize_; }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  // The glyph for a code point, or the replacement glyph when the atlas has none.
  const Glyph& Find(uint32_t codepoint) const;

 private:
  friend class Font;
  int pixelSize_ = 0;
  std::shared_ptr<Texture2D> texture_;
  std::vector<uint32_t> codepoints_;  // sorted
  std::vector<Glyph> glyphs_;
  Glyph missing_{};
};

class Font : public Asset {
 public:
  static std::shared_ptr<Font> LoadFromFile(const std::string& path);
  static std::shared_ptr<Font> LoadFromMemory(std::vector<uint8_t> ttf, std::string name = "font");
  // DejaVu Sans from the system fonts; null (with an error line) when it is not installed.
  static std::shared_ptr<Font> Default();
  ~Font();

  float Ascent(float size) const;
  float Descent(float size) const;  // negative: below the baseline
  float LineHeight(float size) const;
  float Advance(uint32_t codepoint, float size) const;
  float Kerning(uint32_t left, uint32_t right, float size) const;

  // Width of one line (stops at '\n').
  float MeasureWidth(std::string_view utf8, float size) const;
  // Width of the widest line and the height of all lines.
  Vector2 MeasureText(std::string_view utf8, float size) const;
  // Breaks text into lines no wider than maxWidth at spaces (a word wider than that gets a line of its own)
  // and at '\n'. Returns [begin, end) byte ranges into the text.
  std::vector<std::pair<size_t, size_t>> WrapLines(std::string_view utf8, float size, float maxWidth) const;
  // The same into `out`, reusing its capacity (a label that changes every frame allocates nothing); without
  // `wrap` it breaks only at '\n'.
  void BreakLines(std::string_view utf8, float size, float maxWidth, bool wrap,
                  std::vector<std::pair<size_t, size_t>>& out) const;

  // The atlas for a size, rounded to whole pixels; baked on first use and kept.
  const FontAtlas& AtlasFor(float size);

 private:
  Font() = default;
  float Scale(float size) const;
  bool BakeAtlas(FontAtlas& atlas, int pixelSize) const;

  std::vector<uint8_t> ttf_;  // FreeType reads the face from these bytes for as long as it lives
  FT_FaceRec_* face_ = nullptr;
  int unitsPerEm_ = 0;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

using FontPtr = std::shared_ptr<Font>;

// Decodes one UTF-8 code point at `pos` and advances it; malformed bytes give U+FFFD and skip one byte.
uint32_t DecodeUtf8(std::string_view s, size_t& pos);

}  // namespace sky
