/*
 * Keeps a value inside its range and converts between it, the anchors of the fill and handle, and
 * pointer positions. Presses, drags and navigation steps all end in Set, which clamps, redraws
 * through UpdateVisuals and then notifies. Navigation along the slider's axis steps the value when
 * the FindSelectable overrides report no neighbour there.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransformUtility.h"

namespace sky {

float Slider::ClampValue(float v) const {
  // The bounds are sorted first, so a range given backwards, such as 10 to 0, still clamps
  // correctly.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  float c = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers_) c = Mathf::Round(c);
  return c;
}

float Slider::normalizedValue() const {
  // An empty range has no meaningful fraction and would divide by zero.
  if (Mathf::Approximately(minValue_, maxValue_)) return 0;
  return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::set_minValue(float v) {
  minValue_ = v;
  Set(value_, true);
  // Needed although Set redraws: Set returns early if the value is unchanged, yet its fraction
  // moves. With value 5 in 0 to 10, raising the minimum to 4 takes it from 0.5 to about 0.17.
  UpdateVisuals();
}

void Slider::set_maxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::set_wholeNumbers(bool v) {
  wholeNumbers_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::Set(float input, bool notify) {
  float v = ClampValue(input);
  if (value_ == v) return;
  value_ = v;
  UpdateVisuals();
  // Comes last, so listeners find the new value stored and drawn. A listener that sets the same
  // value again stops at the equality test above.
  if (notify) onValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
  const int a = axis();
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    auto* img = fill->gameObject()->GetComponent<Image>();
    if (img && img->type == Image::Type::Filled) {
      img->set_fillAmount(n);
    } else if (reversed()) {
      // At n = 0.3 the fill spans 0 to 0.3 of its parent, or 0.7 to 1 when reversed. A filled
      // image keeps the full span and changes its fill amount instead.
      mn[a] = 1 - n;
    } else {
      mx[a] = n;
    }
    fill->set_anchorMin(mn);
    fill->set_anchorMax(mx);
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    mn[a] = mx[a] = reversed() ? 1 - n : n;
    handle->set_anchorMin(mn);
    handle->set_anchorMax(mx);
  }
}

// The anchors are fractions of the parent's rectangle, so pointer positions are measured in that
// same rectangle.
RectTransform* Slider::clickRect() const {
  if (RectTransform* h = handleRect.Get()) return RectTransform::Of(h->parent());
  if (RectTransform* f = fillRect.Get()) return RectTransform::Of(f->parent());
  return nullptr;
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* r = clickRect();
  if (!r) return;
  Rect rr = r->rect();
  float size = axis() == 0 ? rr.width : rr.height;
  if (size <= 0) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(r, e.position, local)) return;
  // Measured from the lower left corner: 50 along a 200 wide rectangle gives t = 0.25, or 0.75
  // when reversed, which is 7.5 in a range of 0 to 10.
  local = local - Vector2(rr.x, rr.y) - offset_;
  float t = Mathf::Clamp01(local[axis()] / size);
  set_normalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  Selectable::OnPointerDown(e);
  // Cleared on each press, so an earlier grab of the handle does not shift a click on the track.
  offset_ = {};
  RectTransform* handle = handleRect.Get();
  if (handle && RectTransformUtility::RectangleContainsScreenPoint(handle, e.position)) {
    // Grabbing the handle keeps it under the finger instead of jumping its centre there.
    Vector2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, e.position, local))
      offset_ = local - handle->rect().center();
  } else {
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(e);
}

void Slider::OnMove(AxisEventData& e) {
  if (!isActiveAndEnabled() || !IsInteractable()) {
    Selectable::OnMove(e);
    return;
  }
  const bool horizontal = axis() == 0;
  // When reversed, the maximum is at the left or bottom, so the sign flips: from 0.5 in a 0 to 1
  // range, Left on a RightToLeft slider gives 0.6.
  const float step = reversed() ? -stepSize() : stepSize();
  switch (e.moveDir) {
    case MoveDirection::Left:
      if (horizontal && !FindSelectableOnLeft()) return Set(value_ - step, true);
      break;
    case MoveDirection::Right:
      if (horizontal && !FindSelectableOnRight()) return Set(value_ + step, true);
      break;
    case MoveDirection::Up:
      if (!horizontal && !FindSelectableOnUp()) return Set(value_ + step, true);
      break;
    case MoveDirection::Down:
      if (!horizontal && !FindSelectableOnDown()) return Set(value_ - step, true);
      break;
    default:
      break;
  }
  Selectable::OnMove(e);
}

Selectable* Slider::FindSelectableOnLeft() {
  // Only Automatic is held back; in Horizontal mode a horizontal slider still moves to a
  // neighbour.
  if (navigation.mode == Navigation::Mode::Automatic && axis() == 0) return nullptr;
  return Selectable::FindSelectableOnLeft();
}

Selectable* Slider::FindSelectableOnRight() {
  if (navigation.mode == Navigation::Mode::Automatic && axis() == 0) return nullptr;
  return Selectable::FindSelectableOnRight();
}

Selectable* Slider::FindSelectableOnUp() {
  if (navigation.mode == Navigation::Mode::Automatic && axis() == 1) return nullptr;
  return Selectable::FindSelectableOnUp();
}

Selectable* Slider::FindSelectableOnDown() {
  if (navigation.mode == Navigation::Mode::Automatic && axis() == 1) return nullptr;
  return Selectable::FindSelectableOnDown();
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Fields exposes value_ without clamping, so it is brought into range here, directly and without
  // raising onValueChanged.
  value_ = ClampValue(value_);
  UpdateVisuals();
}

void Slider::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("fillRect", fillRect);
  v("handleRect", handleRect);
  v("direction", direction);
  v("minValue", minValue_);
  v("maxValue", maxValue_);
  v("wholeNumbers", wholeNumbers_);
  v("value", value_);
  v("onValueChanged", onValueChanged);
}

}  // namespace sky
