// Colours a second image of a button (an icon beside its label) with a highlight colour while the pointer is over
// the button.
#pragma once

#include "platform/core/Core.h"
#include "platform/ui/EventInterfaces.h"
#include "platform/ui/Image.h"

namespace skyvane {

class AdditionalImageColorChangeOnButtonHover : public sky::Behaviour,
                                                public sky::IPointerEnterHandler,
                                                public sky::IPointerExitHandler {
 public:
  sky::Ref<sky::Image> _Image;
  sky::Color HighlightColor = sky::Color::white();
  sky::Color NormalColor = sky::Color::white();

  void OnPointerEnter(sky::PointerEventData& eventData) override;
  void OnPointerExit(sky::PointerEventData& eventData) override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
