// Lines the children up left to right (right to left with reverseArrangement).
#pragma once

#include "platform/ui/LayoutGroup.h"

namespace sky {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
  }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }

 protected:
  friend struct ComponentAccess;
  HorizontalLayoutGroup() = default;
};

}  // namespace sky
