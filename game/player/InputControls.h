// An older pointer tracker: whether a finger (or the mouse) is down and how far the primary pointer moved
// sideways since the last frame. Multi-touch is switched off so the primary pointer is the one finger.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class InputControls : public sky::Behaviour {
 public:
  bool FingerDown = false;
  float MoveDeltaX = 0.0f;
  float LastPosX = 0.0f;

  bool firstTouch() const { return firstTouch_; }
  void set_firstTouch(bool value) { firstTouch_ = value; }
  bool TouchDown() const { return FingerDown; }
  float Horizontal() const { return MoveDeltaX; }

  void Start() override;
  void Update() override;

 private:
  bool firstTouch_ = false;
};

}  // namespace skyvane
