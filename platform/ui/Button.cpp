#include "platform/ui/Button.h"

namespace sky {

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  Press();
}

void Button::OnSubmit(BaseEventData&) {
  Press();
  // The click may have switched the button off.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  ShowPressedBriefly();
}

void Button::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("onClick", onClick);
}

}  // namespace sky
