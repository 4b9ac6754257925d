/*
 * Collects the children that take part, adds up what they need and places them inside the padding.
 * The list is built in the horizontal calculation and reused by the vertical one and by both
 * placements. CalcAlongAxis stores the totals of an axis and SetChildrenAlongAxis reads them back,
 * so an axis must be calculated before it is placed. Along the stacking direction sizes add up;
 * across it the neediest child decides.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/core/GameObject.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  for (Transform* t : transform()->children()) {
    RectTransform* rt = RectTransform::Of(t);
    if (!rt || !t->gameObject()->activeInHierarchy()) continue;
    bool ignored = false;
    GameObject* go = t->gameObject();
    // A single active component that asks to be ignored is enough to leave the child out, and it
    // ends the search.
    for (size_t i = 0; i < go->componentCount() && !ignored; ++i) {
      Component* c = go->componentAt(i);
      ILayoutIgnorer* ig = ActiveLayoutIgnorerOf(c);
      if (ig && ig->ignoreLayout()) ignored = true;
    }
    if (!ignored) rectChildren_.push_back(rt);
  }
}

// Reads the anchor as a cell in rows of three: value 5 gives 5 % 3 = 2, so 1.0 on the horizontal
// axis, and 5 / 3 = 1, so 0.5 on the vertical one.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// With a width of 200, padding of 10 on both sides, 100 required and alignment 0.5, the surplus is
// 80 and the offset 10 + 40 = 50. When the content does not fit, the surplus is negative and the
// offset moves back before the padding by the same share.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  RectTransform* rt = rectTransform();
  float available = rt ? (axis == 0 ? rt->rect().width : rt->rect().height) : 0;
  float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
  if (!rect) return;
  Vector2 size = rect->sizeDelta();
  // The child's own sizeDelta is passed as the size, because this overload serves children whose
  // size the group does not control.
  rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
  if (!rect) return;
  rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::Fields(FieldVisitor& v) {
  v("padding", padding);
  v("childAlignment", childAlignment);
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool childForceExpand, float& min, float& preferred,
                                                    float& flexible) const {
  // An uncontrolled child counts with its present size as both minimum and preferred, so it is
  // never asked to shrink.
  if (!controlSize) {
    min = child->sizeDelta()[axis];
    preferred = min;
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Applies to uncontrolled children as well: their cell grows with the spare room while they keep
  // their size inside it.
  if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True when the axis runs across the stacking direction: axis 0 of a vertical group or axis 1 of
  // a horizontal one.
  bool alongOtherAxis = isVertical != (axis == 1);
  for (RectTransform* child : rectChildren_) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  // The loop added a gap after each child, but n children have only n - 1 gaps. Without children
  // nothing was added, so nothing may be taken off.
  if (!alongOtherAxis && !rectChildren_.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  // Keeps the span from minimum to preferred from being negative, as SetChildrenAlongAxis divides
  // by it.
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  float size = axis == 0 ? rt->rect().width : rt->rect().height;
  bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical != (axis == 1);
  const size_t n = rectChildren_.size();
  // Reversal only changes the order of reading: with three children, position 0 takes index 2.
  auto childAt = [&](size_t i) { return rectChildren_[reverseArrangement ? n - 1 - i : i]; };

  if (alongOtherAxis) {
    float innerSize = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    for (size_t i = 0; i < n; ++i) {
      RectTransform* child = childAt(i);
      float min, preferred, flexible;
      GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
      // Without flexible weight a child stops at its preferred size; with it, it fills the inner
      // size. For an inner size of 180, a minimum of 50 and a preferred 100, that is 100 or 180.
      float requiredSpace = Mathf::Clamp(innerSize, min, flexible > 0 ? size : preferred);
      float startOffset = GetStartOffset(axis, requiredSpace);
      if (controlSize) {
        SetChildAlongAxis(child, axis, startOffset, requiredSpace);
      } else {
        float offsetInCell = (requiredSpace - child->sizeDelta()[axis]) * alignmentOnAxis;
        SetChildAlongAxis(child, axis, startOffset + offsetInCell);
      }
    }
    return;
  }

  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float itemFlexibleMultiplier = 0;
  float surplusSpace = size - totalPreferred_[axis];
  if (surplusSpace > 0) {
    // No child takes spare room, so the whole row is shifted by the alignment. GetStartOffset adds
    // the padding itself, so it is taken off the total first.
    if (totalFlexible_[axis] == 0) {
      pos = GetStartOffset(axis, totalPreferred_[axis] -
                                     static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
    } else if (totalFlexible_[axis] > 0) {
      // Spare room per unit of weight: 60 left over and a total weight of 3 give 20 for each unit.
      itemFlexibleMultiplier = surplusSpace / totalFlexible_[axis];
    }
  }
  // How far all children move from minimum to preferred size: totals of 100 and 200 in a size of
  // 150 give 0.5. Equal totals leave it at 0, which avoids a division by zero.
  float minMaxLerp = 0;
  if (totalMin_[axis] != totalPreferred_[axis])
    minMaxLerp = Mathf::Clamp01((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]));
  for (size_t i = 0; i < n; ++i) {
    RectTransform* child = childAt(i);
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    float childSize = Mathf::LerpUnclamped(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize);
    } else {
      float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
      SetChildAlongAxis(child, axis, pos + offsetInCell);
    }
    // Advances by the cell rather than by the child's own size, so an uncontrolled child does not
    // pull the next one closer.
    pos += childSize + spacing;
  }
}

void HorizontalOrVerticalLayoutGroup::Fields(FieldVisitor& v) {
  LayoutGroup::Fields(v);
  v("spacing", spacing);
  v("childForceExpandWidth", childForceExpandWidth);
  v("childForceExpandHeight", childForceExpandHeight);
  v("childControlWidth", childControlWidth);
  v("childControlHeight", childControlHeight);
  v("reverseArrangement", reverseArrangement);
}

}  // namespace sky
