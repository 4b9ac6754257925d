// The transform of interface elements: a rectangle placed against its parent's rectangle by anchors (fractions of
// the parent's size), a pivot, an anchored position and a size delta.
//
// The anchored position is the stored truth, as in the engines the game was made for; the local position follows
// from it and the parent's rectangle. Children follow their parent lazily: every read brings the rectangle and
// its local position up to date, and the UI system walks each canvas once per frame before raycasts and drawing.
// Code that moves a rectangle through the plain Transform setters (a local-move tween, SetParent) is noticed on
// the next read and turned into an anchored position.
#pragma once

#include <cstdint>

#include "platform/core/Transform.h"

namespace sky {

class RectTransform : public Transform {
 public:
  enum class Edge : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };

  Vector2 anchorMin() const { return anchorMin_; }
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void set_anchorMax(Vector2 v);
  // Changing the pivot keeps the anchored position, so the rectangle moves around the pivot point.
  Vector2 pivot() const { return pivot_; }
  void set_pivot(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(Vector2 v);
  // The pivot's position relative to the anchors' reference point in the parent.
  Vector2 anchoredPosition() const;
  void set_anchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void set_anchoredPosition3D(Vector3 v);
  // Lower-left and upper-right corners relative to the lower-left and upper-right anchors.
  Vector2 offsetMin() const;
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void set_offsetMax(Vector2 v);

  // The rectangle in local space (x, y are its lower-left corner relative to the pivot).
  Rect rect() const;
  // Corners in the order bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  void GetWorldCorners(Vector3 corners[4]) const;
  // The parent's rectangle, or an empty one at the origin for a rectangle without a rectangle parent.
  Rect parentRect() const;

  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the rectangle to one edge of the parent, `inset` from it, `size` long along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Brings the rectangle and its local position up to date now (reads do this anyway).
  void ForceUpdateRectTransforms() const { Sync(); }
  // Changes whenever the rectangle (size or pivot offset) changes; children and caches compare it.
  uint32_t rectVersion() const {
    Sync();
    return version_;
  }

  // The rectangle of a transform that may or may not be a RectTransform (null for a plain one).
  static RectTransform* Of(Transform* t);
  static const RectTransform* Of(const Transform* t);

  void Fields(FieldVisitor& v) override;
  // Interface drawn on the screen keeps its place when the world is shifted; a world-space canvas goes along.
  bool MovesWithWorld() const override;

 protected:
  friend struct ComponentAccess;
  RectTransform() = default;
  void OnParentChanged(bool worldPositionStays) override;

 private:
  void Sync() const;
  const RectTransform* ParentRect() const;
  // Setters apply at once, so a later move through the plain Transform setters is seen as such.
  void Changed() {
    needsApply_ = true;
    Sync();
  }

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  mutable Vector2 anchoredPosition_;

  // What the last Sync wrote and read, to notice outside moves and parent changes.
  mutable Rect rect_{-50, -50, 100, 100};
  mutable Vector2 lastLocal_;
  mutable Vector2 lastRef_;
  mutable uint32_t parentVersionSeen_ = ~0u;
  mutable uint32_t version_ = 1;
  mutable bool needsApply_ = true;
  mutable const Transform* parentSeen_ = nullptr;
  mutable const RectTransform* parentRt_ = nullptr;
  mutable uint32_t parentSlot_ = 0, parentGen_ = 0;
};

}  // namespace sky
