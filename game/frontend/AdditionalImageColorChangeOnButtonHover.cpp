/*
 * Recolours the linked image as the pointer enters and leaves; leaving applies NormalColor, not
 * the colour the image had before, and until the first event the image is left as it was.
 */
#include "game/frontend/AdditionalImageColorChangeOnButtonHover.h"

namespace skyvane {

void AdditionalImageColorChangeOnButtonHover::OnPointerEnter(sky::PointerEventData&) {
  if (sky::Image* image = _Image.Get()) image->set_color(HighlightColor);
}

void AdditionalImageColorChangeOnButtonHover::OnPointerExit(sky::PointerEventData&) {
  if (sky::Image* image = _Image.Get()) image->set_color(NormalColor);
}

void AdditionalImageColorChangeOnButtonHover::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("_Image", _Image);
  v("HighlightColor", HighlightColor);
  v("NormalColor", NormalColor);
}

}  // namespace skyvane
