/*
 * Collects quads and text into one vertex list, one index list and a run of draw commands. Both
 * DrawQuad overloads and DrawText end in Emit, which clips by the top of the clip stack, extends
 * the last command or opens a new one, and appends four vertices and six indices. Begin has to
 * come first in a frame: it empties the buffers and also drops clips left on the stack. Draw order
 * is kept, because a quad is compared with the last command alone, so alternating textures cost a
 * command per switch.
 */
#include "platform/render/Batch2D.h"

#include "platform/core/Log.h"

namespace sky {

namespace {
uint8_t ToByte(float f) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(f) * 255.0f)); }
constexpr Rect kNoClip{0, 0, -1, -1};
}  // namespace

void Batch2D::Begin(int screenWidth, int screenHeight) {
  width_ = screenWidth;
  height_ = screenHeight;
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  clips_.clear();
}

void Batch2D::PushClip(Rect r) {
  if (!clips_.empty()) {
    const Rect& o = clips_.back();
    float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
    float x1 = std::min(r.xMax(), o.xMax()), y1 = std::min(r.yMax(), o.yMax());
    // Rectangles that do not overlap give x1 < x0. The floor at zero makes the result empty
    // instead of negative, which would read as no clipping: 0..100 around 120..150 gives x0 = 120,
    // x1 = 100, width 0, and Emit drops the quad.
    r = Rect(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
  }
  clips_.push_back(r);
}

void Batch2D::PopClip() {
  if (clips_.empty()) {
    Log::Warning("Batch2D: PopClip without a matching PushClip");
    return;
  }
  clips_.pop_back();
}

void Batch2D::DrawQuad(Rect r, Color color, const Texture* texture, Rect uv) {
  const Vector2 pos[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
  const Vector2 uvs[4] = {{uv.x, uv.y}, {uv.x, uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.y}};
  Emit(pos, uvs, color, texture);
}

void Batch2D::DrawQuad(const Vector2 corners[4], const Vector2 uvs[4], Color color, const Texture* texture) {
  Emit(corners, uvs, color, texture);
}

void Batch2D::Emit(const Vector2* pos, const Vector2* uv, Color color, const Texture* texture) {
  if (texture == nullptr) texture = Texture2D::whiteTexture().get();
  Rect clip = clips_.empty() ? kNoClip : clips_.back();
  if (clip.width == 0 || clip.height == 0) return;  // fully clipped away
  bool sameClip = !commands_.empty() && commands_.back().clip.x == clip.x && commands_.back().clip.y == clip.y &&
                  commands_.back().clip.width == clip.width && commands_.back().clip.height == clip.height;
  if (commands_.empty() || commands_.back().texture != texture || !sameClip)
    commands_.push_back({texture, clip, static_cast<uint32_t>(indices_.size()), 0});
  // Indices count from the start of the shared vertex list. With 8 vertices present the quad adds
  // 8, 9, 10 and 8, 10, 11: two triangles sharing the diagonal.
  uint32_t base = static_cast<uint32_t>(vertices_.size());
  uint8_t r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b), a = ToByte(color.a);
  for (int i = 0; i < 4; ++i) vertices_.push_back({pos[i].x, pos[i].y, uv[i].x, uv[i].y, r, g, b, a});
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
  commands_.back().indexCount += 6;
}

void Batch2D::DrawText(Font& font, float size, std::string_view s, Vector2 topLeft, Color color, TextAnchor2D anchor,
                       float boxWidth) {
  const FontAtlas& atlas = font.AtlasFor(size);
  // Without this return, Emit would swap the null texture for the white one and draw solid boxes.
  if (!atlas.texture()) return;
  // The atlas is baked at whole pixel sizes; scale its glyphs to the exact size asked for.
  float k = size / atlas.pixelSize();
  float baseline = topLeft.y - font.Ascent(size);
  size_t lineStart = 0;
  // The comparison includes the end, so text ending in '\n' gets a last empty line; substr accepts
  // that position.
  while (lineStart <= s.size()) {
    size_t nl = s.find('\n', lineStart);
    std::string_view line = s.substr(lineStart, nl == std::string_view::npos ? std::string_view::npos : nl - lineStart);
    float x = topLeft.x;
    if (anchor != TextAnchor2D::Left) {
      float w = font.MeasureWidth(line, size);
      x += anchor == TextAnchor2D::Center ? (boxWidth - w) * 0.5f : boxWidth - w;
    }
    uint32_t prev = 0;
    for (size_t pos = 0; pos < line.size();) {
      uint32_t cp = DecodeUtf8(line, pos);
      if (prev) x += font.Kerning(prev, cp, size);
      const FontAtlas::Glyph& g = atlas.Find(cp);
      // Glyphs with an empty box, such as a space, add no quad but still move the pen.
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        const Vector2 quad[4] = {{x + g.x0 * k, baseline + g.y0 * k},
                                 {x + g.x0 * k, baseline + g.y1 * k},
                                 {x + g.x1 * k, baseline + g.y1 * k},
                                 {x + g.x1 * k, baseline + g.y0 * k}};
        const Vector2 uvs[4] = {{g.u0, g.v0}, {g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}};
        Emit(quad, uvs, color, atlas.texture().get());
      }
      // Pen advance from the font's metrics at the exact size, so drawing agrees with MeasureWidth.
      x += font.Advance(cp, size);
      prev = cp;
    }
    if (nl == std::string_view::npos) break;
    lineStart = nl + 1;
    baseline -= font.LineHeight(size);
  }
}

}  // namespace sky
