/*
 * Draws canvases in two passes over flat buffers. The first walks a canvas's hierarchy, carrying
 * fade and clipping down, and appends the surviving graphics as items that point to runs of quads.
 * The second gives each item a depth from the earlier items it overlaps, sorts by depth and
 * texture, and sends the quads to the batch. The buffers are refilled for each canvas, so item
 * indices mean nothing beyond one DrawCanvas, while the statistics add up over a whole Draw.
 */
#include "platform/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

namespace {

bool Overlaps(const Rect& a, const Rect& b) {
  // Strict comparisons: rectangles that only share an edge, such as x 0 to 10 and 10 to 20, do not
  // overlap, so neighbours stay free to batch.
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  // Disjoint inputs give size zero, not a negative one: spans 0 to 10 and 20 to 30 give x0 = 20,
  // x1 = 10 and width 0.
  return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

bool SameClip(const Rect& a, bool ac, const Rect& b, bool bc) {
  if (ac != bc) return false;
  // Two unclipped items match whatever their rectangles hold. Exact comparison is enough, because
  // items under one mask carry copies of the same rectangle.
  return !ac || (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height);
}

}  // namespace

// Takes a graphic's local quads to screen space with its world matrix, tinted and faded.
class UiQuadCollector final : public UiQuadSink {
 public:
  // Keeps references to the quad buffer and the matrix, so it must not outlive either; Gather
  // makes one per graphic.
  UiQuadCollector(std::vector<UiRenderer::Quad>& out, const Matrix4x4& m, Color multiply)
      : out_(out), m_(m), multiply_(multiply) {}
  void Add(const Vector2 pos[4], const Vector2 uv[4], Color color) override {
    UiRenderer::Quad q;
    for (int i = 0; i < 4; ++i) {
      Vector3 w = m_.MultiplyPoint3x4(Vector3(pos[i].x, pos[i].y, 0));
      q.pos[i] = {w.x, w.y};
      q.uv[i] = uv[i];
      // The first corner seeds the bounds. Starting from zero would stretch a quad at 100 to 200
      // into 0 to 200, and it would seem to overlap things it does not touch.
      if (!any_) {
        x0_ = x1_ = w.x;
        y0_ = y1_ = w.y;
        any_ = true;
      } else {
        x0_ = std::min(x0_, w.x), x1_ = std::max(x1_, w.x);
        y0_ = std::min(y0_, w.y), y1_ = std::max(y1_, w.y);
      }
    }
    q.color = color * multiply_;
    out_.push_back(q);
  }
  bool any() const { return any_; }
  Rect bounds() const { return Rect(x0_, y0_, x1_ - x0_, y1_ - y0_); }

 private:
  std::vector<UiRenderer::Quad>& out_;
  const Matrix4x4& m_;
  Color multiply_;
  bool any_ = false;
  float x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

// Parents come before children and siblings go in order, so the position in items_ is the painting
// order. Fade and clip are passed by value, so a branch cannot affect its siblings. An inactive
// object ends its whole branch.
void UiRenderer::Gather(Transform* t, Canvas* canvas, float alpha, bool clipped, Rect clip, bool isRoot) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  UiNode n;
  ScanUiNode(go, n);
  // A nested canvas that sorts on its own is drawn in its own turn.
  if (!isRoot && n.canvas && n.canvas->isActiveAndEnabled() && n.canvas->overrideSorting) return;
  // Under a fade of 0.5, a group of 0.5 gives 0.25, or 0.5 if it ignores its parents.
  if (CanvasGroup* g = n.group; g && g->enabled()) alpha = g->ignoreParentGroups ? g->alpha() : alpha * g->alpha();
  RectTransform* rt = RectTransform::Of(t);
  // Its place from its anchors, brought up to date before its matrix is read: a rectangle nobody has asked
  // about since its parent was laid out (the first frame of a scene) would otherwise draw where it was made.
  if (rt) (void)rt->rect();
  bool hideOwnGraphic = false;
  // Kept apart from clip because a mask limits its descendants, not its own graphic.
  Rect childClip = clip;
  bool childClipped = clipped;
  if (rt) {
    RectMask2D* rm = n.rectMask;
    Mask* mask = n.mask;
    if ((rm && rm->enabled()) || (mask && mask->enabled())) {
      Vector3 corners[4];
      rt->GetWorldCorners(corners);
      Rect r = ScreenBoundsOf(corners);
      childClip = clipped ? Intersect(clip, r) : r;
      childClipped = true;
      if (mask && mask->enabled() && !mask->showMaskGraphic) hideOwnGraphic = true;
    }
  }
  // Full transparency skips only this object's graphics; the children are still visited, since a
  // group below may ignore its parents and be visible again.
  if (rt && alpha > 0.0f) {
    for (int i = 0; i < n.graphicCount; ++i) {
      Graphic* g = n.graphics[i];
      if (!g->isActiveAndEnabled() || hideOwnGraphic) continue;
      Color tint = g->tintColor();
      Color multiply(tint.r, tint.g, tint.b, tint.a * alpha);
      if (multiply.a <= 0.0f || g->color().a <= 0.0f) continue;
      const Matrix4x4& m = t->localToWorldMatrix();
      // The length of the matrix's y axis: how many screen pixels one local unit of height covers.
      // An axis of (0, 2, 0) gives 2. A scale near zero leaves nothing to draw.
      float pixelScale = std::sqrt(m.at(0, 1) * m.at(0, 1) + m.at(1, 1) * m.at(1, 1) + m.at(2, 1) * m.at(2, 1));
      if (pixelScale <= 1e-6f) continue;
      uint32_t first = static_cast<uint32_t>(quads_.size());
      UiQuadCollector sink(quads_, m, multiply);
      g->Populate(sink, pixelScale);
      uint32_t count = static_cast<uint32_t>(quads_.size()) - first;
      if (count == 0) continue;
      Rect bounds = sink.bounds();
      // Off screen, or outside its clipping rectangle: nothing to draw.
      if (!Overlaps(bounds, screen_) || (clipped && !Overlaps(bounds, clip))) {
        // Drops the quads just added, so that quads_ holds only what the kept items refer to.
        quads_.resize(first);
        continue;
      }
      // The final 0 is the batch depth, which DrawCanvas fills in once all items are known.
      items_.push_back({g->mainTexture(pixelScale), clip, clipped, first, count, bounds, 0});
      ++stats_.graphics;
    }
  }
  for (size_t i = 0; i < t->children().size(); ++i)
    Gather(t->children()[i], canvas, alpha, childClipped, childClip, false);
}

void UiRenderer::DrawCanvas(Batch2D& batch, Canvas* canvas) {
  RectTransform* rt = canvas->rectTransform();
  if (!rt) return;
  quads_.clear();
  items_.clear();
  Transform* above = canvas->transform()->parent();
  // The walk starts at the canvas, so fades from groups above a nested canvas are brought in here.
  // Clipping starts empty, so masks above do not apply.
  float alpha = CanvasGroup::EffectiveAlpha(above ? above->gameObject() : nullptr);
  Gather(canvas->transform(), canvas, alpha, false, Rect(), true);
  if (items_.empty()) return;
  ++stats_.canvases;

  // Batch depth: one more than any earlier, overlapping item it cannot share a command with; equal to an
  // earlier, overlapping item it can. Items of the same depth never overlap unless they batch together.
  const size_t n = items_.size();
  for (size_t i = 0; i < n; ++i) {
    Item& a = items_[i];
    int depth = 0;
    // Two buttons apart, each with a label in another texture, get depths 0, 1, 0, 1. Sorted, both
    // buttons precede both labels, giving two texture runs instead of four. The cost grows with
    // the square of the item count.
    for (size_t j = 0; j < i; ++j) {
      const Item& b = items_[j];
      if (!Overlaps(a.bounds, b.bounds)) continue;
      bool same = a.texture == b.texture && SameClip(a.clip, a.clipped, b.clip, b.clipped);
      depth = std::max(depth, b.batchDepth + (same ? 0 : 1));
    }
    a.batchDepth = depth;
  }
  order_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint32_t>(i);
  auto clipKey = [](const Item& it) { return it.clipped ? std::make_pair(it.clip.x, it.clip.y) : std::make_pair(-1e30f, -1e30f); };
  // Depth comes first because it protects the painting order; texture and clip only bring like
  // items together. The index settles ties, since std::sort is not stable and overlapping items of
  // one depth must stay in hierarchy order.
  std::sort(order_.begin(), order_.end(), [&](uint32_t ia, uint32_t ib) {
    const Item& a = items_[ia];
    const Item& b = items_[ib];
    if (a.batchDepth != b.batchDepth) return a.batchDepth < b.batchDepth;
    if (a.texture != b.texture) return std::less<const Texture*>()(a.texture, b.texture);
    if (clipKey(a) != clipKey(b)) return clipKey(a) < clipKey(b);
    return ia < ib;
  });

  size_t commandsBefore = batch.commands().size();
  for (uint32_t idx : order_) {
    const Item& it = items_[idx];
    if (it.clipped) batch.PushClip(it.clip);
    for (uint32_t q = it.firstQuad; q < it.firstQuad + it.quadCount; ++q) {
      const Quad& quad = quads_[q];
      batch.DrawQuad(quad.pos, quad.uv, quad.color, it.texture);
    }
    if (it.clipped) batch.PopClip();
    stats_.quads += static_cast<int>(it.quadCount);
  }
  // Counts commands, not items, so quads merged by the batch show up as one.
  stats_.drawCalls += static_cast<int>(batch.commands().size() - commandsBefore);
}

void UiRenderer::Draw(Batch2D& batch, const std::vector<Canvas*>& canvases) {
  stats_ = UiDrawStats();
  // Set before any canvas is drawn, because Gather drops graphics that lie outside it.
  screen_ = Rect(0, 0, static_cast<float>(batch.screenWidth()), static_cast<float>(batch.screenHeight()));
  for (Canvas* c : canvases) {
    // The list was built earlier, so each canvas is checked again; IsAlive has to precede the
    // member calls.
    if (!c || !IsAlive(c) || !c->isActiveAndEnabled() || c->renderMode == RenderMode::WorldSpace) continue;
    DrawCanvas(batch, c);
  }
}

}  // namespace sky
