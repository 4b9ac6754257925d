/*
 * Reads the Move action for gameplay and passes it through a gate that can leave only one
 * direction open, keeping the result in Movement. Awake creates the controls and registers this
 * component with the game controller. OnEnable subscribes to game over and switches three actions
 * on; OnDisable undoes both.
 */
#include "game/player/ControlsManager.h"

#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/player/NimbrelSkyvane.h"

namespace skyvane {

ControlsManager::ControlsManager() = default;
ControlsManager::~ControlsManager() = default;

void ControlsManager::Awake() {
  controls_ = std::make_unique<NimbrelSkyvane>();
  // Each gameplay scene brings its own manager; the newest one is what the player and tutorial read.
  if (GameController* hub = GameController::Current()) hub->m_ControlsManager = this;
}

void ControlsManager::OnEnable() {
  // An instance already made in Awake is kept, since replacing it would leave references taken
  // from SkyvaneControls dangling.
  if (!controls_) controls_ = std::make_unique<NimbrelSkyvane>();
  EventManager::OnGameOver.Add(this, &ControlsManager::DisableOnGameOver);
  controls_->Player.Move.Enable();
  controls_->Player.Jump.Enable();
  controls_->Player.Shoot.Enable();
}

void ControlsManager::OnDisable() {
  DisableAllControls();
  EventManager::OnGameOver.Remove(this, &ControlsManager::DisableOnGameOver);
}

void ControlsManager::DisableAllControls() {
  if (!controls_) return;
  controls_->Player.Move.Disable();
  controls_->Player.Jump.Disable();
  controls_->Player.Shoot.Disable();
}

sky::Vector2 ControlsManager::ApplyGate(sky::Vector2 move, InputStatesEnum state) {
  using sky::Mathf::Clamp;
  switch (state) {
    case InputStatesEnum::All:
      return move;
    case InputStatesEnum::OnlyLeft:
      // The other axis is dropped, not only limited: under OnlyLeft, (-0.6, 0.8) becomes (-0.6, 0)
      // and (0.6, 0.8) becomes (0, 0).
      return {Clamp(move.x, -1.0f, 0.0f), 0.0f};
    case InputStatesEnum::OnlyRight:
      return {Clamp(move.x, 0.0f, 1.0f), 0.0f};
    case InputStatesEnum::OnlyUp:
      return {0.0f, Clamp(move.y, 0.0f, 1.0f)};
    case InputStatesEnum::OnlyDown:
      return {0.0f, Clamp(move.y, -1.0f, 0.0f)};
    case InputStatesEnum::Disabled:
      return {0.0f, 0.0f};
  }
  // A value outside the enumeration (a bad scene file) lets nothing through rather than everything.
  return {0.0f, 0.0f};
}

sky::Vector2 ControlsManager::FetchMovementInput() {
  // Without controls the movement reads as zero.
  Movement = controls_ ? controls_->Player.Move.ReadValue<sky::Vector2>() : sky::Vector2{};
  Movement = ApplyGate(Movement, InputStates);
  return Movement;
}

void ControlsManager::Fields(sky::FieldVisitor& v) {
  v("InputStates", InputStates);
}

}  // namespace skyvane
