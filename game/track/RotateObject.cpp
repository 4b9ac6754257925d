/*
 * The component's own input actions deliver pointer movement to the callbacks set up in Awake,
 * where each performed event turns the object at once; the actions are switched on and off with
 * the component.
 */
#include "game/track/RotateObject.h"

namespace skyvane {

RotateObject::RotateObject() = default;
RotateObject::~RotateObject() = default;

void RotateObject::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("_rotationSpeed", _rotationSpeed);
}

void RotateObject::Awake() {
  controls = std::make_unique<NimbrelSkyvane>();
  // The callbacks die with `controls`, which this component owns, so they never outlive it.
  controls->UI.Mouse.performed.Add([this](const NimbrelSkyvane::CallbackContext& context) {
    _rotation = context.ReadValue<sky::Vector2>();
    Turn();
  });
  controls->UI.Mouse.canceled.Add([this](const NimbrelSkyvane::CallbackContext&) { _rotation = {}; });
}

void RotateObject::OnEnable() {
  if (controls) controls->UI.Enable();
}

void RotateObject::OnDisable() {
  if (controls) controls->UI.Disable();
}

void RotateObject::Turn() {
  // The turn is per event, not scaled by frame time: at speed 25, a sideways movement of 2 gives
  // -50 degrees.
  transform()->Rotate(sky::Vector3::up(), -_rotation.x * static_cast<float>(_rotationSpeed), sky::Space::Self);
}

}  // namespace skyvane
