/*
 * Scrolls a content rectangle inside a view by drag, wheel, inertia and spring-back. UpdateBounds
 * measures both as boxes in the view's local space, CalculateOffset says how far the content must
 * shift to cover the view again, and SetContentAnchoredPosition applies moves on the enabled axes.
 * The pointer handlers move the content at once, while LateUpdate handles glide and spring,
 * samples the drag speed and reports changes. The boxes are cached, so they must be refreshed
 * before an offset is computed from them.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransformUtility.h"

namespace sky {

namespace {

// Moves toward the target like a critically damped spring; `e` approximates exp(-x) by a
// polynomial, which keeps the step stable for large dt. `velocity` carries the motion from one
// call to the next.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Do not overshoot.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

bool SameBox(Vector2 a, Vector2 b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; }

}  // namespace

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return v;
  return RectTransform::Of(transform());
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  RectTransform* c = content.Get();
  if (!view) return;
  Rect vr = view->rect();
  viewBounds_ = {{vr.x, vr.y}, {vr.xMax(), vr.yMax()}};
  if (!c) {
    contentBounds_ = Box();
    return;
  }
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Matrix4x4 toView = view->worldToLocalMatrix();
  // Starting from inverted infinities lets the first corner set both limits.
  Vector2 mn{Mathf::Infinity, Mathf::Infinity}, mx{-Mathf::Infinity, -Mathf::Infinity};
  for (const Vector3& w : corners) {
    Vector3 p = toView.MultiplyPoint3x4(w);
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  // Content smaller than the view counts as the view's size, placed by the content's pivot.
  Vector2 size = mx - mn, centre = (mn + mx) * 0.5f, pivot = c->pivot();
  Vector2 excess = viewBounds_.size() - size;
  for (int a = 0; a < 2; ++a) {
    if (excess[a] > 0) {
      // With a view 400 high and content 100 high with pivot 1, the excess is 300 and the centre
      // drops by 150. The top edge stays in place and the box grows downwards to 400.
      centre[a] -= excess[a] * (pivot[a] - 0.5f);
      size[a] = viewBounds_.size()[a];
    }
  }
  contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

// `delta` is a move not yet made, so callers can test a position before writing it. With the view
// at -400..0 and content at -1000..0, a vertical delta of -30 bares the top and returns 30. A
// disabled axis returns 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 mn = contentBounds_.min, mx = contentBounds_.max;
  if (horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    float maxOffset = viewBounds_.max.x - mx.x, minOffset = viewBounds_.min.x - mn.x;
    if (minOffset < -0.001f) offset.x = minOffset;
    else if (maxOffset > 0.001f) offset.x = maxOffset;
  }
  if (vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    float maxOffset = viewBounds_.max.y - mx.y, minOffset = viewBounds_.min.y - mn.y;
    if (maxOffset > 0.001f) offset.y = maxOffset;
    else if (minOffset < -0.001f) offset.y = minOffset;
  }
  return offset;
}

float ScrollRect::RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result grows ever more slowly and stays below the view size: 100 past the edge of a 400
  // view gives about 48.
  return (1 - (1 / ((std::fabs(over) * 0.55f / viewSize) + 1))) * viewSize * Mathf::Sign(over);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  Vector2 now = c->anchoredPosition();
  // A locked axis keeps its current value, whatever the caller computed.
  if (!horizontal) position.x = now.x;
  if (!vertical) position.y = now.y;
  if (position.x != now.x || position.y != now.y) {
    c->set_anchoredPosition(position);
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !content.Get()) return;
  UpdateBounds();
  pointerStartLocalCursor_ = {};
  // The cursor is kept in view space because the content itself moves during the drag.
  RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, pointerStartLocalCursor_);
  contentStartPosition_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerButton::Left || !isActiveAndEnabled() || !content.Get()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, local)) return;
  UpdateBounds();
  // Measured from the start of the drag, not from the last event, so clamping and rubber
  // resistance do not add up and the content meets the pointer again on the way back.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
  Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position = position + offset;
  if (movementType == MovementType::Elastic) {
    // The offset has already put the content back on the edge; subtracting the damped amount lets
    // it hang over by that much.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content.Get()) return;
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  // A wheel turned away from the player shows what is above: the content moves down.
  delta.y *= -1;
  if (vertical && !horizontal) {
    // A list that scrolls one way takes whichever wheel axis moved more.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (e.used()) return;
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Only Clamped is corrected here; an Elastic list may overshoot and is pulled back in
  // LateUpdate.
  if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
  scrolling_ = true;
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  const float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (offset.sqrMagnitude() > 0 || velocity_.sqrMagnitude() > 0)) {
    Vector2 position = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && offset[a] != 0) {
        float speed = velocity_[a];
        // A wheel step this frame makes the spring three times slower, so it does not fight the
        // wheel as hard.
        float smoothTime = scrolling_ ? elasticity * 3.0f : elasticity;
        position[a] = SmoothDamp(position[a], position[a] + offset[a], speed, smoothTime, dt);
        if (std::fabs(speed) < 1) speed = 0;
        velocity_[a] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of the frame rate: at a rate of 0.1,
        // a speed of 1000 is 100 after one second.
        velocity_[a] *= std::pow(decelerationRate, dt);
        // Cutting small speeds to zero ends the glide, which would otherwise only shrink.
        if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
        position[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - c->anchoredPosition());
      position = position + offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    // prevPosition_ still holds the last recorded position here, so this must come before the
    // block that updates it. Blending smooths jerky input: a dt of 0.02 takes over 20% of the new
    // speed.
    Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
  }
  if (!hasPrev_ || !SameBox(viewBounds_.min, prevViewBounds_.min) || !SameBox(viewBounds_.max, prevViewBounds_.max) ||
      !SameBox(contentBounds_.min, prevContentBounds_.min) || !SameBox(contentBounds_.max, prevContentBounds_.max) ||
      !SameBox(c->anchoredPosition(), prevPosition_)) {
    // The first pass only records. The previous values are stored after the listeners run, so a
    // change they make through set_normalizedPosition raises no second event.
    if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = c->anchoredPosition();
    hasPrev_ = true;
  }
  scrolling_ = false;
}

void ScrollRect::OnDisable() {
  // Ends the drag here, so a re-enabled list does not resume it or go on gliding.
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

float ScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  float cs = contentBounds_.size().x, vs = viewBounds_.size().x;
  // Content that fits has no scroll range to divide by, so the answer is just 0 or 1.
  if (cs <= vs || Mathf::Approximately(cs, vs)) return viewBounds_.min.x > contentBounds_.min.x ? 1.0f : 0.0f;
  return (viewBounds_.min.x - contentBounds_.min.x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
  if (cs <= vs || Mathf::Approximately(cs, vs)) return viewBounds_.min.y > contentBounds_.min.y ? 1.0f : 0.0f;
  // 0 is the bottom and 1 the top: with the view at -400..0 and content at -1000..0 this is 600 /
  // 600 = 1.
  return (viewBounds_.min.y - contentBounds_.min.y) / (cs - vs);
}

Vector2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void ScrollRect::set_normalizedPosition(Vector2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.Get();
  if (!c) return;
  UpdateBounds();
  float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  // Inverts the getters: with 600 hidden and the view's minimum at -400, 0.5 puts the content's
  // minimum at -700. The value is not clamped to 0..1.
  float contentMin = viewBounds_.min[axis] - value * hidden;
  // Content bounds are in view space; the content's own anchored position moves by the same amount when the
  // view is not rotated or scaled against it, which is how scroll lists are built.
  Vector2 pos = c->anchoredPosition();
  float target = pos[axis] + contentMin - contentBounds_.min[axis];
  if (std::fabs(pos[axis] - target) > 0.01f) {
    pos[axis] = target;
    c->set_anchoredPosition(pos);
    // Stops a running glide on this axis from carrying the content off the position just set.
    velocity_[axis] = 0;
    UpdateBounds();
  }
}

void ScrollRect::Fields(FieldVisitor& v) {
  v("content", content);
  v("viewport", viewport);
  v("horizontal", horizontal);
  v("vertical", vertical);
  v("movementType", movementType);
  v("elasticity", elasticity);
  v("inertia", inertia);
  v("decelerationRate", decelerationRate);
  v("scrollSensitivity", scrollSensitivity);
  v("onValueChanged", onValueChanged);
}

}  // namespace sky
