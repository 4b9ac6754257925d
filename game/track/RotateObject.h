// Turns its object about its own up axis as the pointer moves sideways (the menu's avatar turntable).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Core.h"
#include "game/player/NimbrelSkyvane.h"

namespace skyvane {

class RotateObject : public sky::Behaviour {
 public:
  // Degrees per unit of pointer movement.
  int32_t _rotationSpeed = 25;
  // This component's own input actions.
  std::unique_ptr<NimbrelSkyvane> controls;
  // The latest pointer movement.
  sky::Vector2 _rotation;

  RotateObject();
  ~RotateObject() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void Turn();
};

}  // namespace skyvane
