// A button: clicking it (left mouse button or a tap, released over it) or submitting it from the keyboard or pad
// while it is selected runs its onClick listeners — when it is interactable.
#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace sky {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  UiEvent<> onClick;

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  Button() = default;

 private:
  void Press();
};

}  // namespace sky
