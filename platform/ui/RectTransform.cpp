/*
 * Works out a rectangle's size and local position from its anchors, pivot, size delta and parent
 * rectangle. Sync does the work: it brings the parent up to date, takes in a move made through the
 * plain Transform, then writes the position the anchors call for. Setters run Sync before and
 * after changing a field. Version numbers tell a child that its parent's rectangle changed, so an
 * unchanged chain costs only comparisons.
 */
#include "platform/ui/RectTransform.h"

#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

namespace {
bool SameXY(Vector3 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

RectTransform* RectTransform::Of(Transform* t) {
  if (!t || !(UiKindsOf(t) & kUiRectTransform)) return nullptr;
  return static_cast<RectTransform*>(t);
}

const RectTransform* RectTransform::Of(const Transform* t) { return Of(const_cast<Transform*>(t)); }

const RectTransform* RectTransform::ParentRect() const {
  const Transform* p = parent();
  if (!p) return nullptr;
  // The parent is asked on every read; remember its answer for as long as it is the same object.
  if (p != parentSeen_ || p->handleSlot() != parentSlot_ || p->handleGen() != parentGen_) {
    // Slot and generation are checked beside the pointer because a new object may reuse a
    // destroyed one's address.
    parentSeen_ = p;
    parentSlot_ = p->handleSlot();
    parentGen_ = p->handleGen();
    parentRt_ = Of(p);
  }
  return parentRt_;
}

void RectTransform::Sync() const {
  const RectTransform* prt = ParentRect();
  Rect pr;
  uint32_t pv = 0;
  if (prt) {
    prt->Sync();
    pr = prt->rect_;
    pv = prt->version_;
  }
  Vector3 lp = localPosition();
  const bool movedOutside = !SameXY(lp, lastLocal_);
  if (!needsApply_ && !movedOutside && pv == parentVersionSeen_) return;
  // Someone moved the transform itself: keep that placement as the new anchored position.
  if (!needsApply_ && movedOutside) anchoredPosition_ = Vector2(lp.x, lp.y) - lastRef_;

  // With a parent 800 wide, anchors at 0 and 1 and a size delta of -20, the width is 780. With
  // equal anchors the parent's size drops out and the size delta is the size.
  Vector2 size{pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
               pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  Rect r(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
  // The reference point lies between the anchors at the pivot's fraction: in a parent spanning
  // -400 to 400, anchors 0 and 1 with pivot 0.25 give -400 + 800 * 0.25 = -200.
  Vector2 ref{pr.x + pr.width * Mathf::LerpUnclamped(anchorMin_.x, anchorMax_.x, pivot_.x),
              pr.y + pr.height * Mathf::LerpUnclamped(anchorMin_.y, anchorMax_.y, pivot_.y)};
  Vector2 want = ref + anchoredPosition_;
  if (!SameXY(lp, want)) const_cast<RectTransform*>(this)->set_localPosition({want.x, want.y, lp.z});
  // A parent that merely moves keeps its version, since its children are placed in its local
  // space.
  if (!SameRect(r, rect_)) {
    rect_ = r;
    ++version_;
  }
  lastLocal_ = want;
  lastRef_ = ref;
  parentVersionSeen_ = pv;
  needsApply_ = false;
}

void RectTransform::OnParentChanged(bool worldPositionStays) {
  // SetParent either kept the local position (worldPositionStays off: keep the anchored position, as the
  // engines the game was made for do) or moved it to keep the world pose (take that pose as it is).
  Vector3 lp = localPosition();
  if (worldPositionStays) {
    const RectTransform* prt = ParentRect();
    Rect pr = prt ? prt->rect() : Rect();
    // Computed afresh because lastRef_ still belongs to the old parent.
    Vector2 ref{pr.x + pr.width * Mathf::LerpUnclamped(anchorMin_.x, anchorMax_.x, pivot_.x),
                pr.y + pr.height * Mathf::LerpUnclamped(anchorMin_.y, anchorMax_.y, pivot_.y)};
    anchoredPosition_ = Vector2(lp.x, lp.y) - ref;
  }
  needsApply_ = true;
}

void RectTransform::set_anchorMin(Vector2 v) {
  // Stores a pending outside move against the old anchors. Changed sets needsApply_, which makes
  // Sync overwrite the local position, so without this first call the move would be lost.
  Sync();
  anchorMin_ = v;
  Changed();
}

void RectTransform::set_anchorMax(Vector2 v) {
  Sync();
  anchorMax_ = v;
  Changed();
}

void RectTransform::set_pivot(Vector2 v) {
  Sync();
  pivot_ = v;
  Changed();
}

void RectTransform::set_sizeDelta(Vector2 v) {
  Sync();
  sizeDelta_ = v;
  Changed();
}

Vector2 RectTransform::anchoredPosition() const {
  Sync();
  return anchoredPosition_;
}

void RectTransform::set_anchoredPosition(Vector2 v) {
  Sync();
  anchoredPosition_ = v;
  Changed();
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}

void RectTransform::set_anchoredPosition3D(Vector3 v) {
  set_anchoredPosition({v.x, v.y});
  Vector3 lp = localPosition();
  if (lp.z != v.z) set_localPosition({lp.x, lp.y, v.z});
}

Vector2 RectTransform::offsetMin() const {
  Vector2 a = anchoredPosition();
  return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

void RectTransform::set_offsetMin(Vector2 v) {
  // The upper-right corner stays where it is. With pivot 0.5, size delta 100 and anchored position
  // 0, raising the offset from -50 to -30 gives size delta 80 and position 10, and offsetMax is
  // still 50.
  Vector2 offset = v - offsetMin();
  sizeDelta_ = sizeDelta_ - offset;
  anchoredPosition_ = anchoredPosition_ + Vector2(offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y));
  Changed();
}

Vector2 RectTransform::offsetMax() const {
  Vector2 a = anchoredPosition();
  return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  sizeDelta_ = sizeDelta_ + offset;
  anchoredPosition_ = anchoredPosition_ + Vector2(offset.x * pivot_.x, offset.y * pivot_.y);
  Changed();
}

Rect RectTransform::rect() const {
  Sync();
  return rect_;
}

Rect RectTransform::parentRect() const {
  const RectTransform* prt = ParentRect();
  return prt ? prt->rect() : Rect();
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
  Rect r = rect();
  corners[0] = {r.x, r.y, 0};
  corners[1] = {r.x, r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.y, 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  // Comes before the matrix read because it runs Sync, which may rewrite the local position.
  GetLocalCorners(corners);
  const Matrix4x4& m = localToWorldMatrix();
  for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Sync();
  int i = axis == Axis::Horizontal ? 0 : 1;
  Rect pr = parentRect();
  float parentSize = i == 0 ? pr.width : pr.height;
  // Inverts the size formula in Sync: for 300 in a parent of 800 with anchors 0 and 1, the delta
  // is -500.
  sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
  Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  Sync();
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.0f : 0.0f;
  anchorMin_[axis] = anchor;
  anchorMax_[axis] = anchor;
  sizeDelta_[axis] = size;
  // The position is that of the pivot, hence the pivot's share of the size. Right edge, inset 10,
  // size 100, pivot 0.5 gives -60, which leaves the right side at -10.
  anchoredPosition_[axis] = end ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
  Changed();
}

bool RectTransform::MovesWithWorld() const {
  const Canvas* canvas = gameObject()->GetComponent<Canvas>();
  return canvas != nullptr && canvas->renderMode == RenderMode::WorldSpace;
}

void RectTransform::Fields(FieldVisitor& v) {
  // Bring the anchored position up to date first, so a copy or a dump sees where the rectangle really is.
  Sync();
  Transform::Fields(v);
  v("anchorMin", anchorMin_);
  v("anchorMax", anchorMax_);
  v("anchoredPosition", anchoredPosition_);
  v("sizeDelta", sizeDelta_);
  v("pivot", pivot_);
  // The visitor may have written new values, so the next Sync must derive the local position from
  // them and not read it as an outside move.
  needsApply_ = true;
}

}  // namespace sky
