// A queued change to one device: a control's new value (or an increment for delta-style controls), or a touch
// contact. Backends and test injection queue these; the input update applies them in order at the start of a frame.
#pragma once

#include <cstdint>

namespace sky {

enum class TouchPhase : uint8_t { None = 0, Began = 1, Moved = 2, Ended = 3, Canceled = 4, Stationary = 5 };

struct InputEvent {
  enum class Type : uint8_t { SetValue, AddValue, Touch };

  Type type = Type::SetValue;
  TouchPhase touchPhase = TouchPhase::None;
  int deviceId = 0;
  int controlIndex = -1;  // InputDevice::allControls() index, for SetValue/AddValue
  int touchId = 0;        // for Touch: the platform's id of the contact, stable while it lasts
  double time = -1.0;     // seconds on the input clock; negative means "when the update applies it"
  float value[4] = {0, 0, 0, 0};  // control components, or x, y, pressure for a touch
};

}  // namespace sky
