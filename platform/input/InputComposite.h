// Composite bindings: one value made from several part bindings.
//   "2DVector" (also "Dpad"): parts up, down, left, right. Mode 0 (default) reads each part as pressed or not and
//     normalises the result, so W+D gives (0.707, 0.707) and A+D cancel to 0 on x; mode 1 is the same without
//     normalising; mode 2 uses the parts' analog values.
//   "OneModifier": parts modifier and binding; the binding's value passes only while the modifier is pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/InputValue.h"

namespace sky {

struct InputSettings;

struct InputCompositeDef {
  enum class Kind : uint8_t { Vector2, OneModifier };
  static constexpr int kMaxParts = 4;

  Kind kind = Kind::Vector2;
  int mode = 0;  // Vector2: 0 digital normalised, 1 digital, 2 analog

  // From a composite binding's path, e.g. "2DVector(mode=2)". False with a reason for unknown composites.
  static bool Parse(std::string_view path, InputCompositeDef& out, std::string& error);

  int partCount() const { return kind == Kind::Vector2 ? 4 : 2; }
  // Index of a part by name ("up", "modifier"...), or -1.
  int PartIndex(std::string_view part) const;
  const char* PartName(int index) const;
  // parts[i] holds each part's strongest current value (default when no control is bound to it).
  InputValue Evaluate(const InputValue* parts, const InputSettings& settings) const;
};

}  // namespace sky
