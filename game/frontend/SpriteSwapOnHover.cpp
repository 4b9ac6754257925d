#include "game/frontend/SpriteSwapOnHover.h"

namespace skyvane {

void SpriteSwapOnHover::OnEnable() {
  if (sky::Image* image = _Image.Get()) {
    image->set_sprite(NormalSprite);
  } else {
    // Found now, shown from the next hover on: the image keeps whatever it was given in the scene.
    _Image = GetComponent<sky::Image>();
  }
}

void SpriteSwapOnHover::OnPointerEnter(sky::PointerEventData&) {
  if (sky::Image* image = _Image.Get()) image->set_sprite(HighlightSprite);
}

void SpriteSwapOnHover::OnPointerExit(sky::PointerEventData&) {
  if (sky::Image* image = _Image.Get()) image->set_sprite(NormalSprite);
}

void SpriteSwapOnHover::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("_Image", _Image);
  v("HighlightSprite", HighlightSprite);
  v("NormalSprite", NormalSprite);
}

}  // namespace skyvane
