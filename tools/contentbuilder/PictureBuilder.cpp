/*
 * Paints pictures from a JSON description and writes each as a PNG, with a small sprite
 * description beside it when a border is given. Build reads the description file and hands each
 * entry to Paint, which starts from a transparent canvas and lays the layers over it in their
 * listed order, so later layers cover earlier ones. Text is rasterised from a font. The other
 * shapes become a signed distance function that one shared loop samples at pixel centres, and both
 * routes end in Canvas::Blend.
 */
#include "tools/contentbuilder/PictureBuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "stb_image_write.h"
#include "stb_truetype.h"

namespace skybuild {

namespace {

using sky::Color;
using sky::Vector2;

constexpr float kPi = 3.14159265358979f;

// Coordinates are pixels with y growing downwards. Blend does no bounds check, so callers must
// keep x and y inside the canvas.
struct Canvas {
  int w = 0, h = 0;
  std::vector<Color> px;  // straight alpha, top row first

  // Source-over compositing on straight alpha: colours are weighted by alpha, then divided by the
  // resulting alpha. White at half coverage over opaque black gives out = 1 and 0.5 grey; over an
  // empty pixel it stays pure white with alpha 0.5, so the canvas's transparent white never tints
  // an edge.
  void Blend(int x, int y, Color c, float coverage) {
    float a = c.a * std::clamp(coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    Color& d = px[static_cast<size_t>(y) * w + x];
    float out = a + d.a * (1 - a);
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
  }
};

float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Projects p onto the segment and clamps to its ends, which gives lines round caps. The 1e-12
// floor avoids dividing by zero when a equals b; the result is then the distance to that point.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / std::max(ab.x * ab.x + ab.y * ab.y, 1e-12f), 0.0f, 1.0f);
  return Length({ap.x - ab.x * t, ap.y - ab.y * t});
}

bool Vec2(const Json& j, Vector2& out) { return ReadVector2(j, out); }

}  // namespace

// A folder without pictures.json is simply skipped. One picture failing in Paint does not stop the
// others.
void PictureBuilder::Build(const fs::path& folder) {
  const fs::path file = folder / "pictures.json";
  if (!fs::exists(file)) return;
  Json doc = ctx_.ReadJson(file);
  if (!doc.is_object()) return;
  for (auto it = doc.begin(); it != doc.end(); ++it) Paint(it.key(), it.value(), fmt::format("{}: {}", file.string(), it.key()));
}

// Returns false for a bad size or a failed encode. A faulty layer is reported and skipped, but the
// remaining layers are still painted and the picture written.
bool PictureBuilder::Paint(const std::string& name, const Json& desc, const std::string& where) {
  Vector2 size;
  if (!desc.is_object() || !Vec2(desc.value("size", Json()), size) || size.x < 1 || size.y < 1 || size.x > 2048 ||
      size.y > 2048) {
    ctx_.Error(where, "a picture needs a \"size\" of [w, h] between 1 and 2048");
    return false;
  }
  Canvas c;
  c.w = static_cast<int>(size.x);
  c.h = static_cast<int>(size.y);
  c.px.assign(static_cast<size_t>(c.w) * c.h, Color{1, 1, 1, 0});

  for (const Json& layer : desc.value("layers", Json::array())) {
    const std::string shape = layer.value("shape", std::string());
    Color color{1, 1, 1, 1}, color2;
    if (layer.contains("color") && !ReadColor(layer["color"], color)) ctx_.Error(where, "bad layer \"color\"");
    const bool gradient = layer.contains("color2") && ReadColor(layer["color2"], color2);
    const float outline = layer.value("outline", 0.0f);
    const float glow = layer.value("glow", 0.0f);

    if (shape == "text") {
      std::string fontBytes;
      const std::string fontName = layer.value("font", std::string("DejaVuSans-Bold.ttf"));
      if (!ctx_.ReadText(fonts_ / fontName, fontBytes)) {
        ctx_.Error(where, "cannot read font " + (fonts_ / fontName).string());
        continue;
      }
      // The font info keeps pointing into fontBytes, so that string must stay alive and unchanged
      // while glyphs are drawn.
      stbtt_fontinfo font;
      const auto* data = reinterpret_cast<const unsigned char*>(fontBytes.data());
      if (!stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0))) {
        ctx_.Error(where, "not a usable font: " + fontName);
        continue;
      }
      const float px = layer.value("size", 32.0f);
      const float scale = stbtt_ScaleForPixelHeight(&font, px);
      int ascent = 0, descent = 0, gap = 0;
      stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
      const std::string text = layer.value("text", std::string());
      // First pass: measures the line so it can be centred. It must add up advances and kerning
      // exactly as the drawing pass below does, or the text shifts sideways.
      float width = 0;
      for (size_t i = 0; i < text.size(); ++i) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&font, static_cast<unsigned char>(text[i]), &adv, &lsb);
        width += adv * scale;
        if (i + 1 < text.size()) width += scale * stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1]);
      }
      Vector2 centre{size.x * 0.5f, size.y * 0.5f};
      if (layer.contains("center")) Vec2(layer["center"], centre);
      float penX = centre.x - width * 0.5f;
      // Centre the capital height on the centre line.
      int x0, y0, x1, y1;
      stbtt_GetCodepointBox(&font, 'H', &x0, &y0, &x1, &y1);
      // y1 is the height of 'H' above the baseline in font units. With a scaled height of 20 and a
      // centre at 50, the baseline falls at 60 and capitals span 40 to 60.
      const float baseline = centre.y + y1 * scale * 0.5f;
      for (size_t i = 0; i < text.size(); ++i) {
        int cp = static_cast<unsigned char>(text[i]);
        int w = 0, h = 0, xo = 0, yo = 0;
        // The fraction of penX goes into the rasteriser and the whole part into tx: at 10.25 the
        // glyph is rendered shifted by 0.25 and placed from column 10, which keeps spacing even.
        unsigned char* bmp = stbtt_GetCodepointBitmapSubpixel(&font, scale, scale, penX - std::floor(penX), 0, cp, &w, &h, &xo, &yo);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            int tx = static_cast<int>(std::floor(penX)) + xo + x, ty = static_cast<int>(std::lround(baseline)) + yo + y;
            // Glyphs may run over the canvas edge; those pixels are dropped here because Blend
            // would index out of range.
            if (tx < 0 || ty < 0 || tx >= c.w || ty >= c.h) continue;
            Color col = gradient ? Color::Lerp(color, color2, static_cast<float>(ty) / c.h) : color;
            c.Blend(tx, ty, col, bmp[y * w + x] / 255.0f);
          }
        stbtt_FreeBitmap(bmp, nullptr);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&font, cp, &adv, &lsb);
        penX += adv * scale;
        if (i + 1 < text.size()) penX += scale * stbtt_GetCodepointKernAdvance(&font, text[i], text[i + 1]);
      }
      continue;
    }

    // Every other shape is a signed distance in pixels: negative inside.
    std::function<float(Vector2)> sdf;
    Vector2 centre{size.x * 0.5f, size.y * 0.5f};
    if (layer.contains("center")) Vec2(layer["center"], centre);
    // Without a "radius", shapes use half the canvas's shorter side.
    const float radius = layer.value("radius", std::min(size.x, size.y) * 0.5f);
    const float lineWidth = layer.value("width", 4.0f);
    if (shape == "circle") {
      sdf = [=](Vector2 p) { return Length({p.x - centre.x, p.y - centre.y}) - radius; };
    } else if (shape == "ring") {
      sdf = [=](Vector2 p) { return std::fabs(Length({p.x - centre.x, p.y - centre.y}) - radius) - lineWidth * 0.5f; };
    } else if (shape == "arc") {
      // As y points down, angles run clockwise on screen; the default 0 to 180 is the lower half.
      const float from = layer.value("from", 0.0f) * kPi / 180, to = layer.value("to", 180.0f) * kPi / 180;
      Vector2 a{centre.x + radius * std::cos(from), centre.y + radius * std::sin(from)};
      Vector2 b{centre.x + radius * std::cos(to), centre.y + radius * std::sin(to)};
      sdf = [=](Vector2 p) {
        float ang = std::atan2(p.y - centre.y, p.x - centre.x);
        // Adding two full turns keeps fmod's input positive for ordinary angles. With from = 0 and
        // to = 180, a point straight above has ang = -90, so rel = 270, outside the arc; it is
        // then measured to the nearer end point, giving round caps.
        float rel = std::fmod(ang - from + 4 * kPi, 2 * kPi);
        if (rel <= to - from) return std::fabs(Length({p.x - centre.x, p.y - centre.y}) - radius) - lineWidth * 0.5f;
        return std::min(Length({p.x - a.x, p.y - a.y}), Length({p.x - b.x, p.y - b.y})) - lineWidth * 0.5f;
      };
    } else if (shape == "roundrect") {
      const Json& r = layer.value("rect", Json::array({0, 0, size.x, size.y}));
      if (!r.is_array() || r.size() != 4) {
        ctx_.Error(where, "roundrect needs \"rect\": [x, y, w, h]");
        continue;
      }
      const float x = r[0].get<float>(), y = r[1].get<float>(), w = r[2].get<float>(), h = r[3].get<float>();
      // Corners cannot exceed half of either side: a 100 by 40 rect with radius 50 gets 20, a
      // pill.
      const float rr = std::min({radius, w * 0.5f, h * 0.5f});
      sdf = [=](Vector2 p) {
        float qx = std::fabs(p.x - (x + w * 0.5f)) - (w * 0.5f - rr), qy = std::fabs(p.y - (y + h * 0.5f)) - (h * 0.5f - rr);
        return Length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - rr;
      };
    } else if (shape == "polygon") {
      std::vector<Vector2> pts;
      for (const Json& e : layer.value("points", Json::array())) {
        Vector2 p;
        if (Vec2(e, p)) pts.push_back(p);
      }
      if (pts.size() < 3) {
        ctx_.Error(where, "polygon needs three or more points");
        continue;
      }
      sdf = [pts](Vector2 p) {
        float d = 1e30f;
        bool inside = false;
        // j starts at the last point, so the outline closes itself. Each edge crossed by a ray
        // from p towards +x flips inside; the differing y test also rules out a zero divisor.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          d = std::min(d, SegmentDistance(p, pts[j], pts[i]));
          if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
              p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            inside = !inside;
        }
        return inside ? -d : d;
      };
    } else if (shape == "line") {
      Vector2 a, b;
      if (!Vec2(layer.value("from", Json()), a) || !Vec2(layer.value("to", Json()), b)) {
        ctx_.Error(where, "line needs \"from\" and \"to\"");
        continue;
      }
      sdf = [=](Vector2 p) { return SegmentDistance(p, a, b) - lineWidth * 0.5f; };
    } else {
      ctx_.Error(where, fmt::format("unknown picture shape '{}'", shape));
      continue;
    }
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        float d = sdf({x + 0.5f, y + 0.5f});
        // Turns the filled shape into a band centred on its edge: an outline of 4 reaches 2 pixels
        // to each side.
        if (outline > 0) d = std::fabs(d) - outline * 0.5f;
        // The gradient runs down the whole canvas, not the shape's own height.
        Color col = gradient ? Color::Lerp(color, color2, (y + 0.5f) / c.h) : color;
        // Gives a one pixel soft edge: d = -0.5 is fully covered, 0 is half, 0.5 is nothing.
        float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (glow > 0 && d > 0) {
          float g = std::clamp(1.0f - d / glow, 0.0f, 1.0f);
          // The glow fades quadratically from 0.6 at the edge to zero at `glow` pixels out: with
          // glow 10 and d = 5, g is 0.5 and cover 0.15. Taking the larger value keeps the soft
          // edge from being dimmed.
          cover = std::max(cover, g * g * 0.6f);
        }
        c.Blend(x, y, col, cover);
      }
  }

  std::vector<unsigned char> rgba(c.px.size() * 4);
  for (size_t i = 0; i < c.px.size(); ++i) {
    rgba[i * 4 + 0] = static_cast<unsigned char>(std::lround(std::clamp(c.px[i].r, 0.0f, 1.0f) * 255));
    rgba[i * 4 + 1] = static_cast<unsigned char>(std::lround(std::clamp(c.px[i].g, 0.0f, 1.0f) * 255));
    rgba[i * 4 + 2] = static_cast<unsigned char>(std::lround(std::clamp(c.px[i].b, 0.0f, 1.0f) * 255));
    rgba[i * 4 + 3] = static_cast<unsigned char>(std::lround(std::clamp(c.px[i].a, 0.0f, 1.0f) * 255));
  }
  std::string png;
  // The encoder hands its bytes to the callback, which appends them to png; an empty string
  // afterwards means encoding failed.
  stbi_write_png_to_func(
      [](void* context, void* data, int bytes) { static_cast<std::string*>(context)->append(static_cast<char*>(data), bytes); },
      &png, c.w, c.h, 4, rgba.data(), c.w * 4);
  if (png.empty()) {
    ctx_.Error(where, "could not encode the picture");
    return false;
  }
  ctx_.WriteIfChanged(ctx_.out / "resources" / (name + ".png"), png);
  if (desc.contains("border")) {
    Json sprite = {{"texture", name}, {"border", desc["border"]}};
    ctx_.WriteJson(ctx_.out / "resources" / (name + ".sprite.json"), sprite);
  }
  return true;
}

}  // namespace skybuild
