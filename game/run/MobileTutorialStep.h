// The joystick drawn on a tutorial hint card: each time the card shows, its knob swings the way the card
// teaches, for as long as the card is up. The closing card's knob rests in the middle, lit and still.
#pragma once

#include <cstdint>

#include "platform/core/Core.h"

namespace sky {
class RectTransform;
}  // namespace sky

namespace skyvane {

class MobileTutorialStep : public sky::Behaviour {
 public:
  enum class Direction : int32_t { Up = 0, Right = 1, Left = 2, Down = 3, Finish = 4 };

  // The drawn knob. Its own animator plays the press; its image is lit for the closing card.
  sky::Ref<sky::RectTransform> joystickButton;
  Direction direction = Direction::Up;

  void OnEnable() override;
  void Fields(sky::FieldVisitor& v) override;

  // How far the knob swings from the middle, and how long one swing takes.
  static constexpr float kSwing = 68.0f;
  static constexpr float kSwingSeconds = 2.0f;
};

}  // namespace skyvane
