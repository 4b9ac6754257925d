// Colours a button's label with a highlight colour while the pointer is over the button.
#pragma once

#include "platform/core/Core.h"
#include "platform/ui/EventInterfaces.h"
#include "platform/ui/Text.h"

namespace skyvane {

class TextColorChangeOnButtonHover : public sky::Behaviour,
                                     public sky::IPointerEnterHandler,
                                     public sky::IPointerExitHandler {
 public:
  // Found among the object's children when not set.
  sky::Ref<sky::Text> _Text;
  sky::Color HighlightColor{44 / 255.0f, 24 / 255.0f, 2 / 255.0f, 1};
  sky::Color NormalColor{85 / 255.0f, 80 / 255.0f, 93 / 255.0f, 1};

  void OnEnable() override;
  void OnPointerEnter(sky::PointerEventData& eventData) override;
  void OnPointerExit(sky::PointerEventData& eventData) override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
