// The radial dead zone of physical sticks, shared by the desktop's and the browser's device backends: inside
// the inner radius a stick reads 0, past the outer one it reads full, and in between the length is rescaled.
#pragma once

#include "platform/core/Math.h"

namespace sky {

inline constexpr float kStickDeadzoneMin = 0.125f;
inline constexpr float kStickDeadzoneMax = 0.925f;

inline Vector2 RadialDeadzone(Vector2 v) {
  const float m = v.magnitude();
  if (m < kStickDeadzoneMin) return {};
  const float scaled = m > kStickDeadzoneMax ? 1.0f : (m - kStickDeadzoneMin) / (kStickDeadzoneMax - kStickDeadzoneMin);
  return v / m * scaled;
}

}  // namespace sky
