// The one component through which gameplay reads movement: it owns the input-actions instance, switches the
// gameplay actions on and off (off for good at game over), and narrows the movement to one direction while
// the tutorial teaches it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Core.h"

namespace skyvane {

class NimbrelSkyvane;

class ControlsManager : public sky::Behaviour {
 public:
  enum class InputStatesEnum : int32_t {
    All = 0,
    OnlyLeft = 1,
    OnlyRight = 2,
    OnlyUp = 3,
    OnlyDown = 4,
    Disabled = 5,
  };

  InputStatesEnum InputStates = InputStatesEnum::All;
  // The last gated movement value.
  sky::Vector2 Movement;

  ControlsManager();
  ~ControlsManager() override;

  NimbrelSkyvane& SkyvaneControls() const { return *controls_; }

  // Reads "Move", applies the gate and returns the gated value.
  sky::Vector2 FetchMovementInput();
  void ChangeControlsState(InputStatesEnum ToSet) { InputStates = ToSet; }
  void DisableOnGameOver() { DisableAllControls(); }
  void DisableAllControls();

  // The gate on its own: what `move` becomes under `state`.
  static sky::Vector2 ApplyGate(sky::Vector2 move, InputStatesEnum state);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  std::unique_ptr<NimbrelSkyvane> controls_;
};

}  // namespace skyvane
