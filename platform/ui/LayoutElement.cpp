/*
 * Hands every layout setting to the visitor, each under its own name, so the unset value -1 passes
 * through unchanged too.
 */
#include "platform/ui/LayoutElement.h"

namespace sky {

void LayoutElement::Fields(FieldVisitor& v) {
  v("ignoreLayout", ignoreLayout_);
  v("minWidth", minWidth_);
  v("minHeight", minHeight_);
  v("preferredWidth", preferredWidth_);
  v("preferredHeight", preferredHeight_);
  v("flexibleWidth", flexibleWidth_);
  v("flexibleHeight", flexibleHeight_);
  v("layoutPriority", layoutPriority_);
}

}  // namespace sky
