#include "platform/render/Font.h"

#include <fmt/format.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
  std::sort(cps.begin(), cps.end());
  return cps;
}

}  // namespace

uint32_t DecodeUtf8(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b0 = byte(pos);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return kReplacement;
  }
  uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int i = 1; i < len; ++i) {
    uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

const FontAtlas::Glyph& FontAtlas::Find(uint32_t codepoint) const {
  auto it = std::lower_bound(codepoints_.begin(), codepoints_.end(), codepoint);
  if (it != codepoints_.end() && *it == codepoint) return glyphs_[it - codepoints_.begin()];
  it = std::lower_bound(codepoints_.begin(), codepoints_.end(), kReplacement);
  if (it != codepoints_.end() && *it == kReplacement) return glyphs_[it - codepoints_.begin()];
  return missing_;
}

Font::~Font() = default;

std::shared_ptr<Font> Font::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Font file not found: {}", path));
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromMemory(std::move(bytes), path);
}

std::shared_ptr<Font> Font::LoadFromMemory(std::vector<uint8_t> ttf, std::string name) {
  std::shared_ptr<Font> f(new Font());
  f->set_name(std::move(name));
  f->ttf_ = std::move(ttf);
  f->info_ = std::make_unique<stbtt_fontinfo>();
  int offset = f->ttf_.size() >= 12 ? stbtt_GetFontOffsetForIndex(f->ttf_.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(f->info_.get(), f->ttf_.data(), offset)) {
    Log::Error(fmt::format("Not a TrueType font: {}", f->name()));
    return nullptr;
  }
  stbtt_GetFontVMetrics(f->info_.get(), &f->ascent_, &f->descent_, &f->lineGap_);
  return f;
}

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = LoadFromFile(kDefaultFontPath);
  return font;
}

float Font::Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(info_.get(), size); }
float Font::Ascent(float size) const { return ascent_ * Scale(size); }
float Font::Descent(float size) const { return descent_ * Scale(size); }
float Font::LineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * Scale(size); }

float Font::Advance(uint32_t cp, float size) const {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(info_.get(), static_cast<int>(cp), &advance, &bearing);
  return advance * Scale(size);
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
  return stbtt_GetCodepointKernAdvance(info_.get(), static_cast<int>(left), static_cast<int>(right)) * Scale(size);
}

float Font::MeasureWidth(std::string_view s, float size) const {
  float w = 0;
  uint32_t prev = 0;
  for (size_t pos = 0; pos < s.size();) {
    uint32_t cp = DecodeUtf8(s, pos);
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
  return {widest, (Ascent(size) - Descent(size)) + (lines - 1) * LineHeight(size)};
}

std::vector<std::pair<size_t, size_t>> Font::WrapLines(std::string_view s, float size, float maxWidth) const {
  std::vector<std::pair<size_t, size_t>> lines;
  BreakLines(s, size, maxWidth, true, lines);
  return lines;
}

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
      widthAtBreak = width + w;
    }
    if (width + w > maxWidth && cp != ' ' && lastBreak != std::string_view::npos) {
      out.emplace_back(lineStart, lastBreak);
      lineStart = lastBreak + 1;
      width -= widthAtBreak;
      lastBreak = std::string_view::npos;
    }
    width += w;
    prev = cp;
  }
  out.emplace_back(lineStart, s.size());
}

const FontAtlas& Font::AtlasFor(float size) {
  int px = std::clamp(Mathf::RoundToInt(size), 4, 256);
  auto it = atlases_.find(px);
  if (it != atlases_.end()) return *it->second;
  auto atlas = std::make_unique<FontAtlas>();
  BakeAtlas(*atlas, px);
  return *atlases_.emplace(px, std::move(atlas)).first->second;
}

bool Font::BakeAtlas(FontAtlas& atlas, int px) const {
  atlas.pixelSize_ = px;
  atlas.codepoints_ = AtlasCodepoints();
  std::vector<int> cps(atlas.codepoints_.begin(), atlas.codepoints_.end());
  std::vector<stbtt_packedchar> packed(cps.size());
  // Grow the sheet until every glyph fits; 2048 holds the set even at the largest size.
  for (int side = 128; side <= 4096; side *= 2) {
    std::vector<uint8_t> alpha(static_cast<size_t>(side) * side);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) return false;
    stbtt_pack_range range{};
    range.font_size = STBTT_POINT_SIZE(static_cast<float>(px));  // em size, like Scale()
    range.array_of_unicode_codepoints = cps.data();
    range.num_chars = static_cast<int>(cps.size());
    range.chardata_for_range = packed.data();
    int ok = stbtt_PackFontRanges(&pc, ttf_.data(), 0, &range, 1);
    stbtt_PackEnd(&pc);
    if (!ok) continue;
    auto tex = std::make_shared<Texture2D>(side, side);
    tex->set_name(fmt::format("{} {}px", name(), px));
    tex->SetWrapMode(TextureWrapMode::Clamp);
    // White glyphs with coverage in alpha, rows flipped so v runs up like every other texture.
    std::vector<uint8_t>& rgba = tex->mutablePixels();
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        uint8_t* p = &rgba[(static_cast<size_t>(side - 1 - y) * side + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = alpha[static_cast<size_t>(y) * side + x];
      }
    tex->Apply();
    atlas.texture_ = tex;
    atlas.glyphs_.resize(cps.size());
    float inv = 1.0f / side;
    for (size_t i = 0; i < cps.size(); ++i) {
      const stbtt_packedchar& pcd = packed[i];
      FontAtlas::Glyph& g = atlas.glyphs_[i];
      g.x0 = pcd.xoff;
      g.x1 = pcd.xoff2;
      g.y0 = -pcd.yoff2;  // stb measures y down from the baseline
      g.y1 = -pcd.yoff;
      g.u0 = pcd.x0 * inv;
      g.u1 = pcd.x1 * inv;
      g.v0 = 1.0f - pcd.y1 * inv;
      g.v1 = 1.0f - pcd.y0 * inv;
      g.advance = pcd.xadvance;
    }
    return true;
  }
  Log::Error(fmt::format("Font '{}': glyphs do not fit an atlas at {}px", name(), px));
  return false;
}

}  // namespace sky
