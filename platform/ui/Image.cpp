/*
 * Turns a sprite into quads in the element's local space and reports the sizes layout can use.
 * Populate picks the path by type: a single rectangle, a nine-part grid whose borders keep their
 * size, or a partial fill that is either a cropped rectangle or a fan of triangles. The drawing
 * and sizing methods take the sprite from overrideSprite() and cope with there being none. UvAt
 * ties positions to texture coordinates, so a partial fill uncovers the picture instead of
 * squeezing it.
 */
#include "platform/ui/Image.h"

#include <cmath>

namespace sky {

namespace {

// Canvas units per sprite pixel: sprites made at 100 pixels per unit map one pixel to one canvas unit.
float UnitsPerPixel(const Sprite& s) { return 100.0f / s.pixelsPerUnit(); }

Vector2 UvAt(Rect r, Rect uv, Vector2 p) {
  float tx = r.width != 0 ? (p.x - r.x) / r.width : 0;
  float ty = r.height != 0 ? (p.y - r.y) / r.height : 0;
  return {uv.x + uv.width * tx, uv.y + uv.height * ty};
}

// Where a ray from `c` at `angle` degrees leaves the rectangle.
Vector2 RayToEdge(Rect r, Vector2 c, float angleDeg) {
  float a = angleDeg * Mathf::Deg2Rad;
  Vector2 d{std::cos(a), std::sin(a)};
  // Takes the nearest edge the ray is heading for; directions almost parallel to an axis skip that
  // axis to avoid dividing by nearly zero. A centre already on the edge it faces gives t = 0 and
  // returns the centre itself.
  float t = Mathf::Infinity;
  if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (r.x - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (r.y - c.y) / d.y);
  if (!std::isfinite(t) || t < 0) t = 0;
  return c + d * t;
}

float Wrap360(float a) {
  // fmod keeps the sign of its input, hence the correction: -225 becomes 135.
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360.0f : a;
}

}  // namespace

const Texture* Image::mainTexture(float) const {
  const SpritePtr& s = overrideSprite();
  return s && s->texture() ? s->texture().get() : nullptr;
}

Rect Image::DrawingRect(const Sprite* s) const {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->rect() : Rect();
  if (!preserveAspect || !s || s->rect().height <= 0 || r.height <= 0 || r.width <= 0) return r;
  float spriteRatio = s->rect().width / s->rect().height;
  float rectRatio = r.width / r.height;
  Vector2 pivot = rt->pivot();
  // The sprite is relatively wider, so width is kept and height shrinks; otherwise the reverse. A
  // square sprite in a 200 x 100 rectangle becomes 100 wide, and pivot.x = 0.5 moves it 50 to the
  // right, so the spare space is shared out by the pivot.
  if (spriteRatio > rectRatio) {
    float h = r.width / spriteRatio;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    float w = r.height * spriteRatio;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

void Image::Populate(UiQuadSink& sink, float) const {
  const Sprite* s = overrideSprite().get();
  Rect uv = s ? s->uvRect() : Rect(0, 0, 1, 1);
  Color c = color();
  switch (type) {
    case Type::Sliced:
    // Tiled takes the same path as Sliced: the middle is stretched, not repeated. Without borders
    // both fill the plain rectangle, and preserveAspect has no effect on either.
    case Type::Tiled: {
      Rect r = rectTransform() ? rectTransform()->rect() : Rect();
      if (s && s->hasBorder()) PopulateSliced(sink, *s, r, c);
      else sink.AddRect(r, uv, c);
      break;
    }
    case Type::Filled:
      PopulateFilled(sink, DrawingRect(s), uv, c);
      break;
    case Type::Simple:
    default:
      sink.AddRect(DrawingRect(s), uv, c);
      break;
  }
}

void Image::PopulateSliced(UiQuadSink& sink, const Sprite& s, Rect r, Color c) const {
  Rect uv = s.uvRect();
  Vector4 b = s.border();  // left, bottom, right, top in pixels
  float k = UnitsPerPixel(s);
  float l = b.x * k, bo = b.y * k, ri = b.z * k, t = b.w * k;
  // Borders wider than the rectangle shrink in proportion, so opposite borders meet instead of crossing.
  if (l + ri > r.width && l + ri > 0) {
    // Borders of 30 and 10 in a width of 20 give f = 0.5, so they become 15 and 5 and the middle
    // column vanishes. The texture coordinates below still use the full borders, so the border art
    // is squashed rather than cut.
    float f = r.width / (l + ri);
    l *= f;
    ri *= f;
  }
  if (bo + t > r.height && bo + t > 0) {
    float f = r.height / (bo + t);
    bo *= f;
    t *= f;
  }
  float tw = s.texture() ? static_cast<float>(std::max(s.texture()->width(), 1)) : 1.0f;
  float th = s.texture() ? static_cast<float>(std::max(s.texture()->height(), 1)) : 1.0f;
  const float xs[4] = {r.x, r.x + l, r.xMax() - ri, r.xMax()};
  const float ys[4] = {r.y, r.y + bo, r.yMax() - t, r.yMax()};
  const float us[4] = {uv.x, uv.x + b.x / tw, uv.xMax() - b.z / tw, uv.xMax()};
  const float vs[4] = {uv.y, uv.y + b.y / th, uv.yMax() - b.w / th, uv.yMax()};
  for (int yi = 0; yi < 3; ++yi) {
    for (int xi = 0; xi < 3; ++xi) {
      if (xi == 1 && yi == 1 && !fillCenter) continue;
      // Drops empty cells, such as those of a zero border or a middle squeezed out by the scaling
      // above.
      if (xs[xi + 1] <= xs[xi] || ys[yi + 1] <= ys[yi]) continue;
      sink.AddRect(Rect(xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]),
                   Rect(us[xi], vs[yi], us[xi + 1] - us[xi], vs[yi + 1] - vs[yi]), c);
    }
  }
}

void Image::PopulateFilled(UiQuadSink& sink, Rect r, Rect uv, Color c) const {
  float f = fillAmount();
  if (f <= 0.0f) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Rect part = r;
    bool horizontal = fillMethod == FillMethod::Horizontal;
    bool fromEnd = fillOrigin == 1;  // Right, or Top
    if (horizontal) {
      part.width = r.width * f;
      if (fromEnd) part.x = r.xMax() - part.width;
    } else {
      part.height = r.height * f;
      if (fromEnd) part.y = r.yMax() - part.height;
    }
    // Texture coordinates come from the cut rectangle's place in the full one. At f = 0.25 from
    // the right, a rectangle 100 wide at x = 0 draws x 75 to 100 with the last quarter of the
    // sprite's width.
    Vector2 a = UvAt(r, uv, {part.x, part.y}), b = UvAt(r, uv, {part.xMax(), part.yMax()});
    sink.AddRect(part, Rect(a.x, a.y, b.x - a.x, b.y - a.y), c);
    return;
  }

  // Radial fills: a fan around a centre, from a start direction, sweeping clockwise (negative degrees) or not.
  Vector2 centre;
  float start = 0, range = 360;
  int o = fillOrigin;
  if (fillMethod == FillMethod::Radial90) {
    static const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Angles are in degrees with 0 to the right and 90 up. Each entry is where a clockwise quarter
    // turn over the rectangle begins: from the bottom-left corner it runs from 90 down to 0.
    static const float clockwiseStart[4] = {90, 0, -90, 180};
    o = Mathf::Clamp(o, 0, 3);
    centre = {r.x + r.width * corners[o].x, r.y + r.height * corners[o].y};
    start = clockwiseStart[o];
    range = 90;
  } else if (fillMethod == FillMethod::Radial180) {
    static const Vector2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    static const float clockwiseStart[4] = {180, 90, 0, -90};
    o = Mathf::Clamp(o, 0, 3);
    centre = {r.x + r.width * edges[o].x, r.y + r.height * edges[o].y};
    start = clockwiseStart[o];
    range = 180;
  } else {
    static const float origins[4] = {-90, 0, 90, 180};
    o = Mathf::Clamp(o, 0, 3);
    centre = r.center();
    start = origins[o];
    range = 360;
  }
  float sweep = range * f;
  float dir = fillClockwise ? -1.0f : 1.0f;
  // With corner 0 of Radial90 the start moves from 90 to 0, and the sweep then climbs back towards
  // 90. A full circle needs no shift, since both directions begin at the same ray.
  if (!fillClockwise && range < 360) start -= range;  // the other end of the same arc
  // At a full turn the start and end rays coincide, so the whole rectangle is drawn directly. Full
  // quarter and half fills still go through the fan.
  if (f >= 1.0f && range >= 360) {
    sink.AddRect(r, uv, c);
    return;
  }

  // Boundary points: the start ray, every rectangle corner strictly inside the sweep (in sweep order), the end ray.
  Vector2 pts[6];
  // Six slots are enough: two rays and at most four corners.
  int n = 0;
  pts[n++] = RayToEdge(r, centre, start);
  struct CornerAt {
    float along;
    Vector2 p;
  } inside[4];
  int m = 0;
  const Vector2 rc[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
  for (const Vector2& p : rc) {
    Vector2 d = p - centre;
    // A corner that is itself the centre, as in Radial90, has no direction to measure.
    if (d.sqrMagnitude() < 1e-8f) continue;
    float ang = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
    // Degrees travelled from the start in the sweep direction. For a square filled clockwise from
    // the bottom (start -90) at f = 0.5, the corners lie at 45 (bottom left), 135 (top left), 225
    // and 315; the sweep is 180, so the first two are kept and the fan has three triangles.
    float along = Wrap360(dir * (ang - start));
    // The margin leaves out corners that the start or end ray already hits, which would add
    // slivers of no area.
    if (along > 1e-4f && along < sweep - 1e-4f) {
      int k = m++;
      // Insertion sort by sweep distance; out of order, the fan's triangles would overlap.
      while (k > 0 && inside[k - 1].along > along) {
        inside[k] = inside[k - 1];
        --k;
      }
      inside[k] = {along, p};
    }
  }
  for (int i = 0; i < m; ++i) pts[n++] = inside[i].p;
  pts[n++] = RayToEdge(r, centre, start + dir * sweep);
  Vector2 cuv = UvAt(r, uv, centre);
  for (int i = 0; i + 1 < n; ++i) {
    // The sink takes four-cornered quads, so the last point is repeated to make a triangle.
    const Vector2 pos[4] = {centre, pts[i], pts[i + 1], pts[i + 1]};
    const Vector2 uvs[4] = {cuv, UvAt(r, uv, pts[i]), UvAt(r, uv, pts[i + 1]), UvAt(r, uv, pts[i + 1])};
    sink.Add(pos, uvs, c);
  }
}

void Image::SetNativeSize() {
  const Sprite* s = overrideSprite().get();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  float k = UnitsPerPixel(*s);
  // The anchors are brought together first, so that sizeDelta is the size itself and not an
  // addition to a stretched span.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta({s->rect().width * k, s->rect().height * k});
}

float Image::preferredWidth() const {
  const Sprite* s = overrideSprite().get();
  if (!s) return 0;
  // Only the borders count, as the middle can shrink to nothing: borders of 10 and 10 at 50 pixels
  // per unit ask for 40.
  if (type == Type::Sliced || type == Type::Tiled) return (s->border().x + s->border().z) * UnitsPerPixel(*s);
  return s->rect().width * UnitsPerPixel(*s);
}

float Image::preferredHeight() const {
  const Sprite* s = overrideSprite().get();
  if (!s) return 0;
  if (type == Type::Sliced || type == Type::Tiled) return (s->border().y + s->border().w) * UnitsPerPixel(*s);
  return s->rect().height * UnitsPerPixel(*s);
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("sprite", sprite_);
  v("type", type);
  v("preserveAspect", preserveAspect);
  v("fillCenter", fillCenter);
  v("fillMethod", fillMethod);
  v("fillAmount", fillAmount_);
  v("fillClockwise", fillClockwise);
  v("fillOrigin", fillOrigin);
}

}  // namespace sky
