// Runs layout over a tree of rectangles: sizes are gathered children first and set parents first, the
// horizontal axis for the whole tree before the vertical one. The UI system does this for every canvas each
// frame (before pointer events and before drawing); code that needs the result at once calls
// ForceRebuildLayoutImmediate.
#pragma once

#include "platform/ui/RectTransform.h"

namespace sky {

class LayoutRebuilder {
 public:
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
};

}  // namespace sky
