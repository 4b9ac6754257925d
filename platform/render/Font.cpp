/*
 * Loads scalable fonts through FreeType, measures and breaks text, and bakes a glyph sheet for a
 * whole pixel size when it is first asked for. LoadFromFile hands its bytes to LoadFromMemory, and
 * AtlasFor caches what BakeAtlas makes. Measuring scales font units directly, so widths do not
 * depend on the sheet's rounded size. The lock covers making and dropping faces; measuring and
 * baking use face_ without it, so a Font must not be used from two threads at once.
 */
#include "platform/render/Font.h"

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/core/Log.h"

namespace sky {

namespace {

constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kReplacement = 0xFFFD;

// What the game's texts need: ASCII, Latin-1 and the typographic marks that show up in copy.
std::vector<uint32_t> AtlasCodepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2190u,
                     0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u, kReplacement})
    cps.push_back(c);
  // Find does a binary search over this list, and glyphs_ runs parallel to it, so the order must
  // hold.
  std::sort(cps.begin(), cps.end());
  return cps;
}

// One FreeType library for the process; faces are made and dropped under its lock.
FT_Library Library() {
  // Runs once, on first use. A failed start is remembered as null, and later loads then fail too.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) {
      Log::Error("FreeType could not start; no font can be read");
      made = nullptr;
    }
    return made;
  }();
  return library;
}
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Needs pos < s.size() and moves pos by at least one byte, so decoding loops end even on malformed
// input. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
uint32_t DecodeUtf8(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b0 = byte(pos);
  // The lead byte's high bits give the length; 0 marks a stray continuation byte or an invalid
  // lead.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return kReplacement;
  }
  uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int i = 1; i < len; ++i) {
    uint8_t b = byte(pos + i);
    // Skips just the lead byte, so the byte that broke the sequence is decoded again: C3 41 gives
    // the replacement character, then 'A'.
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

// Falls back to the replacement glyph, then to missing_. A failed bake leaves codepoints_ filled
// and glyphs_ empty, so check texture() before calling, as DrawText does.
const FontAtlas::Glyph& FontAtlas::Find(uint32_t codepoint) const {
  auto it = std::lower_bound(codepoints_.begin(), codepoints_.end(), codepoint);
  if (it != codepoints_.end() && *it == codepoint) return glyphs_[it - codepoints_.begin()];
  it = std::lower_bound(codepoints_.begin(), codepoints_.end(), kReplacement);
  if (it != codepoints_.end() && *it == kReplacement) return glyphs_[it - codepoints_.begin()];
  return missing_;
}

Font::~Font() {
  if (face_ != nullptr) {
    std::lock_guard lock(LibraryMutex());
    // The face reads from ttf_, which is still alive here because members are destroyed after this
    // body.
    FT_Done_Face(face_);
  }
}

std::shared_ptr<Font> Font::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Font file not found: {}", path));
    return nullptr;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromMemory(std::move(bytes), path);
}

std::shared_ptr<Font> Font::LoadFromMemory(std::vector<uint8_t> ttf, std::string name) {
  std::shared_ptr<Font> f(new Font());
  f->set_name(std::move(name));
  // FreeType does not copy the buffer, so the bytes must be in their final place before the face
  // is opened, and stay unchanged while it lives.
  f->ttf_ = std::move(ttf);
  FT_Face face = nullptr;
  {
    // The inner scope releases the lock before the failure path below takes it again; std::mutex
    // is not recursive.
    std::lock_guard lock(LibraryMutex());
    FT_Library library = Library();
    if (library == nullptr || FT_New_Memory_Face(library, f->ttf_.data(), static_cast<FT_Long>(f->ttf_.size()), 0,
                                                 &face) != 0) {
      face = nullptr;
    }
  }
  // Only scalable outline fonts: the metrics below are in font units.
  if (face == nullptr || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    if (face != nullptr) {
      std::lock_guard lock(LibraryMutex());
      // face_ is not set yet, so the destructor would not release this face.
      FT_Done_Face(face);
    }
    Log::Error(fmt::format("Not a TrueType font: {}", f->name()));
    return nullptr;
  }
  f->face_ = face;
  f->unitsPerEm_ = face->units_per_EM;
  f->ascent_ = face->ascender;
  f->descent_ = face->descender;
  // The descender is normally negative and height is the baseline-to-baseline distance: 1900, -500
  // and 2500 leave a gap of 100. LineHeight adds the parts up to height again.
  f->lineGap_ = face->height - (face->ascender - face->descender);
  return f;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = LoadFromFile(kDefaultFontPath);
  return font;
}

// With 2048 units per em, size 16 gives 1/128, so 1024 units measure 8 pixels.
float Font::Scale(float size) const { return size / static_cast<float>(unitsPerEm_); }
float Font::Ascent(float size) const { return ascent_ * Scale(size); }
float Font::Descent(float size) const { return descent_ * Scale(size); }
float Font::LineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * Scale(size); }

float Font::Advance(uint32_t cp, float size) const {
  FT_Fixed advance = 0;
  // Unscaled: font units, the same at every size.
  if (FT_Get_Advance(face_, FT_Get_Char_Index(face_, cp), FT_LOAD_NO_SCALE, &advance) != 0) return 0.0f;
  return static_cast<float>(advance) * Scale(size);
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
  if (!FT_HAS_KERNING(face_)) return 0.0f;
  FT_Vector kern{0, 0};
  if (FT_Get_Kerning(face_, FT_Get_Char_Index(face_, left), FT_Get_Char_Index(face_, right), FT_KERNING_UNSCALED,
                     &kern) != 0)
    return 0.0f;
  return static_cast<float>(kern.x) * Scale(size);
}

float Font::MeasureWidth(std::string_view s, float size) const {
  float w = 0;
  uint32_t prev = 0;
  for (size_t pos = 0; pos < s.size();) {
    uint32_t cp = DecodeUtf8(s, pos);
    // Stops at the first line break; MeasureText passes one line at a time.
    if (cp == '\n') break;
    if (prev) w += Kerning(prev, cp, size);
    w += Advance(cp, size);
    prev = cp;
  }
  return w;
}

Vector2 Font::MeasureText(std::string_view s, float size) const {
  if (s.empty()) return {0, 0};
  float widest = 0;
  int lines = 1;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    widest = std::max(widest, MeasureWidth(s.substr(start, nl == std::string_view::npos ? nl : nl - start), size));
    if (nl == std::string_view::npos) break;
    ++lines;
    start = nl + 1;
  }
  // The first line takes ascent minus descent and later ones add a line height: 15, -4 and 20 over
  // three lines give 19 + 40 = 59.
  return {widest, (Ascent(size) - Descent(size)) + (lines - 1) * LineHeight(size)};
}

std::vector<std::pair<size_t, size_t>> Font::WrapLines(std::string_view s, float size, float maxWidth) const {
  std::vector<std::pair<size_t, size_t>> lines;
  BreakLines(s, size, maxWidth, true, lines);
  return lines;
}

// Fills `out` with start and end byte offsets into s, end exclusive, leaving out the newline or
// space a line was broken at. Empty text still gives one line, (0, 0).
void Font::BreakLines(std::string_view s, float size, float maxWidth, bool wrap,
                      std::vector<std::pair<size_t, size_t>>& out) const {
  out.clear();
  size_t lineStart = 0, lastBreak = std::string_view::npos;
  float width = 0, widthAtBreak = 0;
  uint32_t prev = 0;
  for (size_t pos = 0; pos < s.size();) {
    size_t here = pos;
    uint32_t cp = DecodeUtf8(s, pos);
    if (cp == '\n') {
      out.emplace_back(lineStart, here);
      lineStart = pos;
      lastBreak = std::string_view::npos;
      width = 0;
      prev = 0;
      continue;
    }
    if (!wrap) continue;
    float w = Advance(cp, size) + (prev ? Kerning(prev, cp, size) : 0.0f);
    if (cp == ' ') {
      lastBreak = here;
      // Includes the space itself, so subtracting it later leaves just the width of the text after
      // the space.
      widthAtBreak = width + w;
    }
    // Spaces may hang past the edge without causing a break, and a word with no space before it on
    // its line is left whole, even if too wide.
    if (width + w > maxWidth && cp != ' ' && lastBreak != std::string_view::npos) {
      out.emplace_back(lineStart, lastBreak);
      lineStart = lastBreak + 1;
      // Carries over the part of the word already measured. With 10 per character and a limit of
      // 50, "abc def" overflows at 'e': the line is (0, 3), and width goes from 50 to 50 - 40 =
      // 10, for the 'd'.
      width -= widthAtBreak;
      lastBreak = std::string_view::npos;
    }
    width += w;
    prev = cp;
  }
  out.emplace_back(lineStart, s.size());
}

const FontAtlas& Font::AtlasFor(float size) {
  // Nearby sizes share a sheet: 13.4 and 12.8 both use 13, and DrawText scales the difference
  // away.
  int px = std::clamp(Mathf::RoundToInt(size), 4, 256);
  auto it = atlases_.find(px);
  if (it != atlases_.end()) return *it->second;
  auto atlas = std::make_unique<FontAtlas>();
  BakeAtlas(*atlas, px);
  // Stored even if baking failed, so that size is not tried again on every draw. The atlas lives
  // on the heap, so returned references survive later insertions.
  return *atlases_.emplace(px, std::move(atlas)).first->second;
}

bool Font::BakeAtlas(FontAtlas& atlas, int px) const {
  atlas.pixelSize_ = px;
  atlas.codepoints_ = AtlasCodepoints();
  const size_t count = atlas.codepoints_.size();
  // Each glyph's coverage, rendered once at the em size (like Scale()), unhinted so shapes match the metrics.
  struct Rendered {
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<uint8_t> alpha;
  };
  std::vector<Rendered> rendered(count);
  if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px)) != 0) {
    Log::Error(fmt::format("Font '{}': cannot be set to {}px", name(), px));
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    Rendered& r = rendered[i];
    // A glyph that cannot be loaded keeps its zero size and takes part in the layout as an empty
    // box.
    if (FT_Load_Char(face_, atlas.codepoints_[i], FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType gives the advance in 64ths of a pixel, so 640 is 10 pixels.
    r.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // A glyph bigger than the sheet could ever hold is drawn as nothing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width > 1024 || bitmap.rows > 1024) continue;
    r.width = static_cast<int>(bitmap.width);
    r.rows = static_cast<int>(bitmap.rows);
    r.left = slot->bitmap_left;
    r.top = slot->bitmap_top;
    r.alpha.resize(static_cast<size_t>(r.width) * r.rows);
    for (int y = 0; y < r.rows; ++y) {
      // Rows can be padded, so the source steps by pitch while the copy is packed to the glyph's
      // width.
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      std::copy(row, row + r.width, r.alpha.begin() + static_cast<ptrdiff_t>(y) * r.width);
    }
  }
  // Shelves left to right, top to bottom, a pixel apart; the sheet grows until every glyph fits.
  for (int side = 128; side <= 4096; side *= 2) {
    // Positions are tried using glyph sizes alone; the texture is created once a side length
    // works.
    std::vector<int> xs(count), ys(count);
    int x = 1, y = 1, shelf = 0;
    bool fits = true;
    for (size_t i = 0; i < count && fits; ++i) {
      const Rendered& r = rendered[i];
      // Starts a new shelf below the tallest glyph of the current one: on a 128 sheet, x = 120
      // with width 10 needs 131.
      if (x + r.width + 1 > side) {
        x = 1;
        y += shelf + 1;
        shelf = 0;
      }
      // A new shelf does not help a glyph wider than the sheet, so width is tested separately from
      // height.
      if (r.width + 2 > side || y + r.rows + 1 > side) fits = false;
      xs[i] = x;
      ys[i] = y;
      x += r.width + 1;
      shelf = std::max(shelf, r.rows);
    }
    if (!fits) continue;
    auto tex = std::make_shared<Texture2D>(side, side);
    tex->set_name(fmt::format("{} {}px", name(), px));
    tex->SetWrapMode(TextureWrapMode::Clamp);
    // White glyphs with coverage in alpha, rows flipped so v runs up like every other texture.
    std::vector<uint8_t>& rgba = tex->mutablePixels();
    // Transparent pixels are white too, so filtering at glyph edges does not blend in a dark
    // fringe.
    for (size_t p = 0; p < rgba.size(); p += 4) rgba[p] = rgba[p + 1] = rgba[p + 2] = 255, rgba[p + 3] = 0;
    atlas.glyphs_.resize(count);
    const float inv = 1.0f / side;
    for (size_t i = 0; i < count; ++i) {
      const Rendered& r = rendered[i];
      // ys counts from the top and texture rows from the bottom: with side 128, ys 1 and gy 0 land
      // in row 126. The + 3 selects the alpha byte.
      for (int gy = 0; gy < r.rows; ++gy)
        for (int gx = 0; gx < r.width; ++gx)
          rgba[(static_cast<size_t>(side - 1 - (ys[i] + gy)) * side + (xs[i] + gx)) * 4 + 3] =
              r.alpha[static_cast<size_t>(gy) * r.width + gx];
      FontAtlas::Glyph& g = atlas.glyphs_[i];
      g.x0 = static_cast<float>(r.left);
      g.x1 = static_cast<float>(r.left + r.width);
      // Offsets from the pen on the baseline, y up: top 10 with 12 rows spans -2..10, so a
      // descender goes below zero.
      g.y0 = static_cast<float>(r.top - r.rows);
      g.y1 = static_cast<float>(r.top);
      g.u0 = xs[i] * inv;
      g.u1 = (xs[i] + r.width) * inv;
      // The same flip for v: ys 1 with 12 rows on a 128 sheet gives v from 115/128 to 127/128.
      g.v0 = 1.0f - (ys[i] + r.rows) * inv;
      g.v1 = 1.0f - ys[i] * inv;
      g.advance = r.advance;
    }
    tex->Apply();
    // Set last, since a non-null texture is how DrawText knows the bake succeeded.
    atlas.texture_ = tex;
    return true;
  }
  Log::Error(fmt::format("Font '{}': glyphs do not fit an atlas at {}px", name(), px));
  return false;
}

}  // namespace sky
