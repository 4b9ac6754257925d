// Sizes its own rectangle to what its content asks for (the minimum or preferred size its layout elements
// report), per axis: a scroll list's content grows with its rows.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/ui/LayoutInterfaces.h"

namespace sky {

class ContentSizeFitter : public Behaviour, public ILayoutSelfController {
 public:
  enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  ContentSizeFitter() = default;

 private:
  void Fit(int axis);
};

}  // namespace sky
