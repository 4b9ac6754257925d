// Shows a highlight sprite on an image while the pointer is over the element, and its normal sprite otherwise.
#pragma once

#include "platform/core/Core.h"
#include "platform/ui/EventInterfaces.h"
#include "platform/ui/Image.h"

namespace skyvane {

class SpriteSwapOnHover : public sky::Behaviour, public sky::IPointerEnterHandler, public sky::IPointerExitHandler {
 public:
  // Found on the same object when not set.
  sky::Ref<sky::Image> _Image;
  sky::SpritePtr HighlightSprite;
  sky::SpritePtr NormalSprite;

  void OnEnable() override;
  void OnPointerEnter(sky::PointerEventData& eventData) override;
  void OnPointerExit(sky::PointerEventData& eventData) override;
  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane
