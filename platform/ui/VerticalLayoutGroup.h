// Stacks the children top to bottom (bottom to top with reverseArrangement): the rows of the menus' lists.
#pragma once

#include "platform/ui/LayoutGroup.h"

namespace sky {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
  }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }

 protected:
  friend struct ComponentAccess;
  VerticalLayoutGroup() = default;
};

}  // namespace sky
