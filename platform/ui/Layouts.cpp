// Registration of the layout components and the tree walk that drives them.
#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/UiComponentKinds.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace sky {

// Queries its own rectangle, so the size comes from the layout elements on this same object, such
// as a group whose totals Calculate has just refreshed.
void ContentSizeFitter::Fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  RectTransform* rt = RectTransform::Of(transform());
  if (mode == FitMode::Unconstrained || !rt) return;
  float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
  rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::Fields(FieldVisitor& v) {
  v("horizontalFit", horizontalFit);
  v("verticalFit", verticalFit);
}

namespace {

// Children go first because a group adds up their sizes in its own calculation. An inactive object
// cuts off its whole subtree.
void Calculate(Transform* t, int axis) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  for (Transform* child : t->children()) Calculate(child, axis);
  for (size_t i = 0; i < go->componentCount(); ++i) {
    if (ILayoutElement* e = ActiveLayoutElementOf(go->componentAt(i))) {
      if (axis == 0) e->CalculateLayoutInputHorizontal();
      else e->CalculateLayoutInputVertical();
    }
  }
}

// Goes from parent to child, since a group reads the size of its own rectangle, which its parent
// may just have set, before dividing it up.
void Control(Transform* t, int axis) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  // A rectangle sizes itself before it places its children.
  for (bool self : {true, false}) {
    for (size_t i = 0; i < go->componentCount(); ++i) {
      if (ILayoutController* ctl = ActiveLayoutControllerOf(go->componentAt(i), self)) {
        if (axis == 0) ctl->SetLayoutHorizontal();
        else ctl->SetLayoutVertical();
      }
    }
  }
  for (Transform* child : t->children()) Control(child, axis);
}

}  // namespace

// The horizontal calculation also fills each LayoutGroup's child list, which the vertical steps
// reuse, so the axes cannot be swapped or axis 0 left out.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (!root) return;
  Calculate(root, 0);
  Control(root, 0);
  Calculate(root, 1);
  Control(root, 1);
}

}  // namespace sky
