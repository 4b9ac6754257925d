/*
 * Answers size queries by scanning the components of one object. The named getters share a single
 * lookup, passing it the ILayoutElement method to call and a default of 0, and the axis versions
 * choose width for axis 0 and height otherwise.
 */
#include "platform/ui/LayoutUtility.h"

#include <climits>

#include "platform/core/GameObject.h"
#include "platform/ui/UiComponentKinds.h"

namespace sky {

bool IsLayoutComponentActive(const Component* c) { return IsUiComponentActive(c); }

// Two elements of priority 0 with 80 and 120 give 120; adding one of priority 1 with 50 gives 50,
// wherever it stands among the components.
float LayoutUtility::GetLayoutProperty(const RectTransform* rect, float (ILayoutElement::*property)() const,
                                       float defaultValue) {
  if (!rect) return 0;
  float value = defaultValue;
  int maxPriority = INT_MIN;
  GameObject* go = rect->gameObject();
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    ILayoutElement* e = ActiveLayoutElementOf(c);
    if (!e) continue;
    int priority = e->layoutPriority();
    if (priority < maxPriority) continue;
    float prop = (e->*property)();
    // Checked before the priority is recorded, so an element without an opinion does not shut out
    // those of lower priority.
    if (prop < 0) continue;
    if (priority > maxPriority) {
      value = prop;
      maxPriority = priority;
    } else if (prop > value) {
      value = prop;
    }
  }
  return value;
}

float LayoutUtility::GetMinWidth(const RectTransform* r) { return GetLayoutProperty(r, &ILayoutElement::minWidth, 0); }
float LayoutUtility::GetMinHeight(const RectTransform* r) { return GetLayoutProperty(r, &ILayoutElement::minHeight, 0); }
float LayoutUtility::GetPreferredWidth(const RectTransform* r) {
  // Minimum and preferred can come from different components, so a minimum of 120 raises a
  // preferred 80 to 120.
  return std::max(GetMinWidth(r), GetLayoutProperty(r, &ILayoutElement::preferredWidth, 0));
}
float LayoutUtility::GetPreferredHeight(const RectTransform* r) {
  return std::max(GetMinHeight(r), GetLayoutProperty(r, &ILayoutElement::preferredHeight, 0));
}
float LayoutUtility::GetFlexibleWidth(const RectTransform* r) {
  return GetLayoutProperty(r, &ILayoutElement::flexibleWidth, 0);
}
float LayoutUtility::GetFlexibleHeight(const RectTransform* r) {
  return GetLayoutProperty(r, &ILayoutElement::flexibleHeight, 0);
}
float LayoutUtility::GetMinSize(const RectTransform* r, int axis) { return axis == 0 ? GetMinWidth(r) : GetMinHeight(r); }
float LayoutUtility::GetPreferredSize(const RectTransform* r, int axis) {
  return axis == 0 ? GetPreferredWidth(r) : GetPreferredHeight(r);
}
float LayoutUtility::GetFlexibleSize(const RectTransform* r, int axis) {
  return axis == 0 ? GetFlexibleWidth(r) : GetFlexibleHeight(r);
}

}  // namespace sky
