/*
 * Recolours a label as the pointer enters and leaves, and resets it on enabling, so a label
 * disabled while highlighted does not come back highlighted.
 */
#include "game/frontend/TextColorChangeOnButtonHover.h"

namespace skyvane {

void TextColorChangeOnButtonHover::OnEnable() {
  if (sky::Text* text = _Text.Get()) {
    text->set_color(NormalColor);
  } else {
    // Only the reference is found here; the label keeps its scene colour until the pointer enters
    // or the component is enabled again.
    _Text = GetComponentInChildren<sky::Text>();
  }
}

void TextColorChangeOnButtonHover::OnPointerEnter(sky::PointerEventData&) {
  if (sky::Text* text = _Text.Get()) text->set_color(HighlightColor);
}

void TextColorChangeOnButtonHover::OnPointerExit(sky::PointerEventData&) {
  if (sky::Text* text = _Text.Get()) text->set_color(NormalColor);
}

void TextColorChangeOnButtonHover::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("_Text", _Text);
  v("HighlightColor", HighlightColor);
  v("NormalColor", NormalColor);
}

}  // namespace skyvane
