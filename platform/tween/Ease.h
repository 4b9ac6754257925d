// Easing curves: map a tween's linear progress (0..1) to the eased fraction of the way to its end value.
// Back and Elastic overshoot outside 0..1 on purpose; the Flash family goes back and forth between the start
// and the end a number of times.
#pragma once

#include <cstdint>
#include <string_view>

namespace sky {

// Values are stored in scene files; append new members at the end.
enum class Ease : int32_t {
  Unset = 0,  // take the manager's default (OutQuad unless changed)
  Linear = 1,
  InSine = 2,
  OutSine = 3,
  InOutSine = 4,
  InQuad = 5,
  OutQuad = 6,
  InOutQuad = 7,
  InCubic = 8,
  OutCubic = 9,
  InOutCubic = 10,
  InQuart = 11,
  OutQuart = 12,
  InOutQuart = 13,
  InQuint = 14,
  OutQuint = 15,
  InOutQuint = 16,
  InExpo = 17,
  OutExpo = 18,
  InOutExpo = 19,
  InCirc = 20,
  OutCirc = 21,
  InOutCirc = 22,
  InElastic = 23,
  OutElastic = 24,
  InOutElastic = 25,
  InBack = 26,
  OutBack = 27,
  InOutBack = 28,
  InBounce = 29,
  OutBounce = 30,
  InOutBounce = 31,
  Flash = 32,
  InFlash = 33,
  OutFlash = 34,
  InOutFlash = 35,
};

inline constexpr float kDefaultBackOvershoot = 1.70158f;

// Eases the progress t in [0, 1]. `overshoot` is the Back overshoot, the Elastic amplitude or the number of
// flashes; `period` is the Elastic period. A value of 0 or below picks the curve's own default (Back 1.70158,
// Elastic amplitude 1 and period 0.3 (0.45 in-out), one flash). An even number of flashes ends on the start
// value, an odd number on the end value.
float EaseEvaluate(Ease ease, float t, float overshoot = 0.0f, float period = 0.0f);

// The member's name ("InOutQuad"), or "Unknown" for a value outside the enumeration.
std::string_view EaseName(Ease ease);
// Parses a member's name; returns false (and leaves `out` alone) for anything else.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace sky
