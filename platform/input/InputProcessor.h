// Processors: value transforms applied to a binding's value (then to the action's) before actions see it:
// invert, scale, clamp, normalize and dead zones, in the "name(param=value)" syntax of definitions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputValue.h"

namespace sky {

struct InputProcessor {
  enum class Kind : uint8_t {
    Invert,
    InvertVector2,
    InvertVector3,
    Scale,
    ScaleVector2,
    ScaleVector3,
    Clamp,
    Normalize,
    NormalizeVector2,
    NormalizeVector3,
    AxisDeadzone,
    StickDeadzone,
  };
  Kind kind = Kind::Invert;
  float p[3] = {1, 1, 1};
  bool flag[3] = {true, true, true};

  // A processor given a value type it does not handle passes the value on unchanged.
  InputValue Apply(const InputValue& value) const;

  static bool ParseList(std::string_view text, std::vector<InputProcessor>& out, std::string& error);
  static InputValue ApplyAll(const std::vector<InputProcessor>& processors, InputValue value);
};

}  // namespace sky
