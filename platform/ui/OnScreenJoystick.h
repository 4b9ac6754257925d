// On-screen joysticks for touch play. The stick's deflection — the pointer's offset from the background's centre
// over the background's radius, cut to zero inside the dead zone and to length 1 outside the ring — goes into a
// device control through the input module's on-screen stick feed ("<Gamepad>/leftStick" by default, which the
// "Move" action is bound to), and the handle follows the pointer within handleRange radii.
// A fixed joystick sits where it was laid out. A floating one sits on a touch zone: its background stays hidden
// until a finger goes down in the zone, then appears under the finger, and hides again when the finger lifts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/input/OnScreenStickFeed.h"
#include "platform/ui/EventInterfaces.h"
#include "platform/ui/RectTransform.h"

namespace sky {

class OnScreenJoystick : public Behaviour,
                         public IPointerDownHandler,
                         public IDragHandler,
                         public IPointerUpHandler,
                         public IInitializePotentialDragHandler {
 public:
  enum class AxisOptions : int32_t { Both = 0, Horizontal = 1, Vertical = 2 };

  // How far the handle travels, in background radii.
  float handleRange = 1.0f;
  // Deflections shorter than this (0..1) read as zero.
  float deadZone = 0.0f;
  AxisOptions axisOptions = AxisOptions::Both;
  // Snap each axis to -1, 0 or 1.
  bool snapX = false;
  bool snapY = false;
  Ref<RectTransform> background;
  Ref<RectTransform> handle;
  std::string controlPath = OnScreenStickFeed::kDefaultControlPath;

  Vector2 Direction() const { return input_; }
  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 protected:
  OnScreenJoystick() = default;
  // The background's anchored position under a screen point (for floating sticks).
  Vector2 ScreenPointToAnchoredPosition(Vector2 screen) const;
  void Release();

 private:
  float SnapFloat(float value, int axis) const;
  OnScreenStickFeed& feed();

  std::unique_ptr<OnScreenStickFeed> feed_;
  std::string feedPath_;
  Vector2 input_;
};

class FixedJoystick : public OnScreenJoystick {
 protected:
  friend struct ComponentAccess;
  FixedJoystick() = default;
};

class FloatingJoystick : public OnScreenJoystick {
 public:
  void Start() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override;

 protected:
  friend struct ComponentAccess;
  FloatingJoystick() = default;
};

}  // namespace sky
