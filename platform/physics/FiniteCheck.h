// Finite-value checks shared by the physics world's files: input that is NaN or infinite is refused where it
// enters, so one bad number cannot spread through the solver.
#pragma once

#include <cmath>

#include "platform/core/Math.h"

namespace sky {

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(Quaternion q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

}  // namespace sky
