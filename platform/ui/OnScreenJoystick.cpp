/*
 * Turns the pointer's place over the background into a stick vector, moves the handle to match and
 * passes the vector to the feed. A press runs through the drag code at once, so touching off
 * centre deflects the stick immediately. Releasing or disabling resets both vector and handle. The
 * floating variant shows its background only during a press, at the point touched.
 */
#include "platform/ui/OnScreenJoystick.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransformUtility.h"

namespace sky {

namespace {
// The feed turns an offset of this length into a full deflection; the joystick hands it offsets already
// normalised, so the feed's value is exactly the joystick's.
constexpr float kFeedRange = 100.0f;
}  // namespace

OnScreenStickFeed& OnScreenJoystick::feed() {
  if (!feed_) feed_ = std::make_unique<OnScreenStickFeed>();
  // Lets a controlPath changed at run time reach the feed without setting it up again on each
  // drag.
  if (feedPath_ != controlPath) {
    feedPath_ = controlPath;
    feed_->output().SetControlPath(controlPath);
    feed_->SetMovementRange(kFeedRange);
  }
  return *feed_;
}

void OnScreenJoystick::OnEnable() {
  feed().Enable();
  input_ = {};
}

void OnScreenJoystick::OnDisable() {
  if (feed_) feed_->Disable();
  input_ = {};
  if (RectTransform* h = handle.Get()) h->set_anchoredPosition({});
}

// Reduces a component to -1, 0 or 1. With both axes in use, (0.9, 0.2) lies at about 12.5 degrees,
// so x becomes 1 and y becomes 0; between the axis sectors both keep their sign at full strength.
float OnScreenJoystick::SnapFloat(float value, int axis) const {
  if (value == 0) return value;
  if (axisOptions == AxisOptions::Both) {
    // Snap by angle: within 22.5 degrees of an axis the other component is dropped.
    float angle = std::atan2(input_.y, input_.x) * Mathf::Rad2Deg;
    float a = std::fabs(angle);
    if (axis == 0) {
      if (a < 22.5f || a > 157.5f) return value > 0 ? 1.0f : -1.0f;
      if (a > 67.5f && a < 112.5f) return 0;
    } else {
      if (a > 67.5f && a < 112.5f) return value > 0 ? 1.0f : -1.0f;
      if (a < 22.5f || a > 157.5f) return 0;
    }
  }
  return value > 0 ? 1.0f : -1.0f;
}

void OnScreenJoystick::OnPointerDown(PointerEventData& e) {
  feed().OnPointerDown({});
  OnDrag(e);
}

void OnScreenJoystick::OnDrag(PointerEventData& e) {
  RectTransform* bg = background.Get();
  if (!bg) return;
  Vector3 corners[4];
  bg->GetWorldCorners(corners);
  // Corners 0 and 2 are opposite, so their midpoint is the centre wherever the pivot lies.
  Vector2 centre{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
  // Radius in screen pixels (the canvas scale is in the corners already).
  Vector2 radius{std::fabs(corners[2].x - corners[0].x) * 0.5f, std::fabs(corners[2].y - corners[0].y) * 0.5f};
  // A background without width or height would cause a division by zero below.
  if (radius.x <= 0 || radius.y <= 0) return;
  Vector2 in{(e.position.x - centre.x) / radius.x, (e.position.y - centre.y) / radius.y};
  if (axisOptions == AxisOptions::Horizontal) in.y = 0;
  if (axisOptions == AxisOptions::Vertical) in.x = 0;
  float m = in.magnitude();
  // Values beyond the dead zone are not rescaled, so the stick starts at the dead zone's edge
  // value rather than at 0. Longer vectors are cut to length 1: (3, 4) becomes (0.6, 0.8).
  if (m > deadZone) {
    if (m > 1) in = in / m;
  } else {
    in = {};
  }
  input_ = in;
  if (snapX) input_.x = SnapFloat(input_.x, 0);
  if (snapY) input_.y = SnapFloat(input_.y, 1);
  if (RectTransform* h = handle.Get()) {
    Rect r = bg->rect();
    // Uses the unscaled local size: full deflection on a background 200 wide with a handleRange of
    // 1 moves the handle by 100.
    h->set_anchoredPosition({input_.x * r.width * 0.5f * handleRange, input_.y * r.height * 0.5f * handleRange});
  }
  OnScreenStickFeed& f = feed();
  if (!f.dragging()) f.OnPointerDown({});
  f.OnDrag(input_ * kFeedRange);
}

void OnScreenJoystick::Release() {
  input_ = {};
  if (RectTransform* h = handle.Get()) h->set_anchoredPosition({});
  if (feed_) feed_->OnPointerUp();
}

void OnScreenJoystick::OnPointerUp(PointerEventData&) { Release(); }

Vector2 OnScreenJoystick::ScreenPointToAnchoredPosition(Vector2 screen) const {
  RectTransform* bg = background.Get();
  RectTransform* zone = bg ? RectTransform::Of(bg->parent()) : nullptr;
  if (!bg || !zone) return {};
  Vector2 local;
  // If the point cannot be converted, the background stays where it is.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(zone, screen, local)) return bg->anchoredPosition();
  // From the parent's local point to an anchored position: take off the anchors' reference point.
  Rect pr = zone->rect();
  Vector2 aMin = bg->anchorMin(), aMax = bg->anchorMax(), pivot = bg->pivot();
  // For a parent starting at x = -400 with both anchors at 0, the reference is -400, so a local x
  // of -250 becomes 150. When the anchors differ, the pivot picks the point between them.
  Vector2 ref{pr.x + pr.width * Mathf::LerpUnclamped(aMin.x, aMax.x, pivot.x),
              pr.y + pr.height * Mathf::LerpUnclamped(aMin.y, aMax.y, pivot.y)};
  return local - ref;
}

void OnScreenJoystick::Fields(FieldVisitor& v) {
  v("handleRange", handleRange);
  v("deadZone", deadZone);
  v("axisOptions", axisOptions);
  v("snapX", snapX);
  v("snapY", snapY);
  v("background", background);
  v("handle", handle);
  v("controlPath", controlPath);
}

void FloatingJoystick::Start() {
  if (RectTransform* bg = background.Get()) bg->gameObject()->SetActive(false);
}

void FloatingJoystick::OnPointerDown(PointerEventData& e) {
  if (RectTransform* bg = background.Get()) {
    // Must come before the base handler, which measures the pointer's offset from the background's
    // corners.
    bg->set_anchoredPosition(ScreenPointToAnchoredPosition(e.position));
    bg->gameObject()->SetActive(true);
  }
  OnScreenJoystick::OnPointerDown(e);
}

void FloatingJoystick::OnPointerUp(PointerEventData& e) {
  if (RectTransform* bg = background.Get()) bg->gameObject()->SetActive(false);
  OnScreenJoystick::OnPointerUp(e);
}

void FloatingJoystick::OnDisable() {
  // Disabling in the middle of a press would otherwise leave the background showing.
  if (RectTransform* bg = background.Get()) bg->gameObject()->SetActive(false);
  OnScreenJoystick::OnDisable();
}

}  // namespace sky
