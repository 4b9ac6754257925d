/*
 * Collects the graphics under a screen point for one canvas. Raycast starts a RayWalk at the
 * canvas object, carrying group blocking and mask clipping down the hierarchy while numbering the
 * enabled graphics, then sorts its own hits so the highest number comes first. Enabling and
 * disabling keep the raycaster in the event system's shared list.
 */
#include "platform/ui/GraphicRaycaster.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

bool ScreenPointInCorners(const Vector3 c[4], Vector2 p) {
  // Same side of all four edges, whichever way round the corners go (mirrored elements still take hits).
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    Vector3 a = c[i], b = c[(i + 1) % 4];
    // The sign tells which side of the edge the point is on; zero, on the edge line, counts for
    // neither. For corners (0,0), (0,10), (10,10), (10,0), the point (5,5) gives -50 four times
    // and hits, while (15,5) gives -150 and +50 on the two upright edges and misses.
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 0) ++positive;
    else if (cross < 0) ++negative;
  }
  return positive == 0 || negative == 0;
}

Rect ScreenBoundsOf(const Vector3 c[4]) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

void GraphicRaycaster::OnEnable() {
  auto& list = EventSystem::raycasters();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  // Called for its side effect: the event system is created on first use, so an enabled raycaster
  // is enough to bring it up.
  EventSystem::current();
}

void GraphicRaycaster::OnDisable() {
  auto& list = EventSystem::raycasters();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {

struct RayWalk {
  Vector2 point;
  int drawOrder;
  int sortingOrder;
  Canvas* canvas;
  std::vector<RaycastResult>* out;
  int depth = 0;

  void Visit(Transform* t, bool blocks, bool clipped, bool isRoot) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    UiNode n;
    ScanUiNode(go, n);
    // Leaves before any depth is counted. If either the nested canvas or its raycaster is off, the
    // walk carries on and its graphics count as this canvas's.
    if (!isRoot && n.canvas && n.canvas->isActiveAndEnabled() && n.raycaster && n.raycaster->isActiveAndEnabled())
      return;
    if (CanvasGroup* g = n.group; g && g->enabled())
      blocks = g->ignoreParentGroups ? g->blocksRaycasts : (blocks && g->blocksRaycasts);
    RectTransform* rt = RectTransform::Of(t);
    Vector3 corners[4];
    if (rt && ((n.rectMask && n.rectMask->enabled()) || (n.mask && n.mask->enabled()))) {
      rt->GetWorldCorners(corners);
      // Clipping tests the upright bounds, so a rotated mask lets through points in its whole
      // bounding box. Once set, the flag holds for this object's own graphics and everything below
      // it.
      if (!ScreenBoundsOf(corners).Contains(point)) clipped = true;
    }
    for (int i = 0; i < n.graphicCount; ++i) {
      Graphic* g = n.graphics[i];
      if (!g->isActiveAndEnabled()) continue;
      // Numbered before the hit tests, so graphics that take no rays still use up a depth and the
      // numbers follow hierarchy order, parents before children.
      int myDepth = depth++;
      if (clipped || !blocks || !g->raycastTarget || !rt) continue;
      rt->GetWorldCorners(corners);
      if (!ScreenPointInCorners(corners, point) || !g->IsRaycastLocationValid(point)) continue;
      RaycastResult r;
      r.gameObject = Ref<GameObject>(go);
      r.graphic = g;
      r.canvas = canvas;
      r.sortingOrder = sortingOrder;
      r.drawOrder = drawOrder;
      r.depth = myDepth;
      r.screenPosition = point;
      out->push_back(r);
    }
    for (size_t i = 0; i < t->children().size(); ++i) Visit(t->children()[i], blocks, clipped, false);
  }
};

}  // namespace

void GraphicRaycaster::Raycast(Vector2 screenPoint, int drawOrder, std::vector<RaycastResult>& results) {
  Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled() || !c->rectTransform()) return;
  RayWalk walk{screenPoint, drawOrder, c->effectiveSortingOrder(), c, &results};
  size_t first = results.size();
  // Groups above the canvas still count.
  Transform* above = transform()->parent();
  walk.Visit(transform(), CanvasGroup::BlocksRaycasts(above ? above->gameObject() : nullptr), false, true);
  // Only the part appended here is sorted; hits the caller already had stay in place. Depths
  // within one walk are unique, so there are no ties.
  std::sort(results.begin() + static_cast<long>(first), results.end(),
            [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
}

}  // namespace sky
