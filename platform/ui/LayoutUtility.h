// The sizes layouts read from a rectangle: the values of its layout elements (the highest priority with an
// opinion wins; equal priorities take the largest), or 0 when it has none.
#pragma once

#include "platform/ui/LayoutInterfaces.h"
#include "platform/ui/RectTransform.h"

namespace sky {

namespace LayoutUtility {
float GetMinSize(const RectTransform* rect, int axis);
// Never below the minimum.
float GetPreferredSize(const RectTransform* rect, int axis);
float GetFlexibleSize(const RectTransform* rect, int axis);
float GetMinWidth(const RectTransform* rect);
float GetPreferredWidth(const RectTransform* rect);
float GetFlexibleWidth(const RectTransform* rect);
float GetMinHeight(const RectTransform* rect);
float GetPreferredHeight(const RectTransform* rect);
float GetFlexibleHeight(const RectTransform* rect);
float GetLayoutProperty(const RectTransform* rect, float (ILayoutElement::*property)() const, float defaultValue);
}  // namespace LayoutUtility

// Whether a component takes part in layout now: behaviours must be enabled on an active object.
bool IsLayoutComponentActive(const Component* c);

}  // namespace sky
