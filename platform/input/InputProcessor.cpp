/*
 * Turns processor text into a list of small value transforms and runs them on input values.
 * ParseList looks up each parsed name in a table, stores defaults, then lets the text override
 * them; it rejects ranges that would make Apply divide by zero. Apply works on a copy and keeps
 * the value's type, and ApplyAll feeds each result into the next processor.
 */
#include "platform/input/InputProcessor.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/input/InputNamedParameters.h"
#include "platform/input/InputStrings.h"

namespace sky {

namespace {

// Dead-zone defaults: small enough to keep precision, large enough to hide a worn stick's drift.
constexpr float kDeadzoneMin = 0.125f;
constexpr float kDeadzoneMax = 0.925f;

struct KindName {
  const char* name;
  InputProcessor::Kind kind;
};
constexpr KindName kKinds[] = {
    {"invert", InputProcessor::Kind::Invert},
    {"invertVector2", InputProcessor::Kind::InvertVector2},
    {"invertVector3", InputProcessor::Kind::InvertVector3},
    {"scale", InputProcessor::Kind::Scale},
    {"scaleVector2", InputProcessor::Kind::ScaleVector2},
    {"scaleVector3", InputProcessor::Kind::ScaleVector3},
    {"clamp", InputProcessor::Kind::Clamp},
    {"normalize", InputProcessor::Kind::Normalize},
    {"normalizeVector2", InputProcessor::Kind::NormalizeVector2},
    {"normalizeVector3", InputProcessor::Kind::NormalizeVector3},
    {"axisDeadzone", InputProcessor::Kind::AxisDeadzone},
    {"stickDeadzone", InputProcessor::Kind::StickDeadzone},
};

// Rescales the range between min and max to 0..1 so the output does not jump at the inner edge:
// with 0.125 and 0.925, 0.525 gives 0.4 / 0.8 = 0.5. ParseList ensures max is above min.
float Deadzone(float magnitude, float min, float max) {
  if (magnitude < min) return 0.0f;
  if (magnitude > max) return 1.0f;
  return (magnitude - min) / (max - min);
}

}  // namespace

bool InputProcessor::ParseList(std::string_view text, std::vector<InputProcessor>& out, std::string& error) {
  out.clear();
  std::vector<InputNamedParameters> list;
  if (!InputNamedParameters::ParseList(text, list, error)) return false;
  for (const InputNamedParameters& item : list) {
    // Starts with p all 1 and flag all true, so "scale" without a factor changes nothing and
    // "invertVector2" alone flips both axes.
    InputProcessor proc;
    bool known = false;
    for (const KindName& k : kKinds) {
      if (inputstr::EqualsIgnoreCase(item.name, k.name)) {
        proc.kind = k.kind;
        known = true;
      }
    }
    if (!known) {
      error = fmt::format("unknown processor '{}'", item.name);
      return false;
    }
    bool ok = true;
    switch (proc.kind) {
      case Kind::Invert: break;
      case Kind::InvertVector2:
      case Kind::InvertVector3:
        ok = item.GetBool("invertX", proc.flag[0], error) && item.GetBool("invertY", proc.flag[1], error) &&
             item.GetBool("invertZ", proc.flag[2], error);
        break;
      case Kind::Scale: ok = item.GetFloat("factor", proc.p[0], error); break;
      case Kind::ScaleVector2:
      case Kind::ScaleVector3:
        ok = item.GetFloat("x", proc.p[0], error) && item.GetFloat("y", proc.p[1], error) &&
             item.GetFloat("z", proc.p[2], error);
        break;
      case Kind::Clamp:
      case Kind::Normalize:
        // p starts as 1, 1, 1, so the 0 to 1 range must be set before the optional parameters are
        // read.
        proc.p[0] = 0.0f;
        proc.p[1] = 1.0f;
        ok = item.GetFloat("min", proc.p[0], error) && item.GetFloat("max", proc.p[1], error);
        // Apply divides by max - min for Normalize; Clamp has no division, so equal limits are
        // accepted there.
        if (ok && proc.kind == Kind::Normalize && proc.p[0] == proc.p[1]) {
          error = fmt::format("{}: min and max must differ", item.name);
          ok = false;
        }
        break;
      case Kind::NormalizeVector2:
      case Kind::NormalizeVector3: break;
      case Kind::AxisDeadzone:
      case Kind::StickDeadzone:
        proc.p[0] = kDeadzoneMin;
        proc.p[1] = kDeadzoneMax;
        ok = item.GetFloat("min", proc.p[0], error) && item.GetFloat("max", proc.p[1], error);
        if (ok && proc.p[1] <= proc.p[0]) {
          error = fmt::format("{}: max must be larger than min", item.name);
          ok = false;
        }
        break;
    }
    if (!ok) return false;
    out.push_back(proc);
  }
  return true;
}

InputValue InputProcessor::Apply(const InputValue& in) const {
  InputValue v = in;
  const bool isFloat = v.type == InputValueType::Float;
  const bool isVec2 = v.type == InputValueType::Vector2;
  const bool isVec3 = v.type == InputValueType::Vector3;
  switch (kind) {
    case Kind::Invert:
      if (isFloat) v.v[0] = -v.v[0];
      break;
    case Kind::InvertVector2:
    case Kind::InvertVector3:
      if (isVec2 || isVec3) {
        // The number of components follows the value's type, not the kind, which is why both kinds
        // share this code.
        int n = isVec2 ? 2 : 3;
        for (int i = 0; i < n; ++i) {
          if (flag[i]) v.v[i] = -v.v[i];
        }
      }
      break;
    case Kind::Scale:
      if (isFloat) v.v[0] *= p[0];
      break;
    case Kind::ScaleVector2:
    case Kind::ScaleVector3:
      if (isVec2 || isVec3) {
        int n = isVec2 ? 2 : 3;
        for (int i = 0; i < n; ++i) v.v[i] *= p[i];
      }
      break;
    case Kind::Clamp:
      if (isFloat) v.v[0] = Mathf::Clamp(v.v[0], p[0], p[1]);
      break;
    case Kind::Normalize:
      // The result is not limited to 0..1: with min 0 and max 2, an input of 3 gives 1.5.
      if (isFloat) v.v[0] = (v.v[0] - p[0]) / (p[1] - p[0]);
      break;
    case Kind::NormalizeVector2:
    case Kind::NormalizeVector3:
      if (isVec2 || isVec3) {
        float m = v.Magnitude();
        // A vector of almost no length has no usable direction, and dividing by zero must be
        // avoided, so it passes unchanged.
        if (m > 1e-6f) {
          for (int i = 0; i < 3; ++i) v.v[i] /= m;
        }
      }
      break;
    case Kind::AxisDeadzone:
      // The dead zone works on the size alone and the sign is put back after: -0.525 becomes -0.5
      // with the default limits.
      if (isFloat) v.v[0] = std::copysign(Deadzone(std::fabs(v.v[0]), p[0], p[1]), v.v[0]);
      break;
    case Kind::StickDeadzone:
      if (isVec2) {
        float m = v.Magnitude();
        // Scales the length and keeps the direction: (0.3, 0.4) has length 0.5, which becomes
        // 0.46875 with the default limits, giving (0.28125, 0.375).
        float scaled = Deadzone(m, p[0], p[1]);
        if (m > 0.0f) {
          v.v[0] = v.v[0] / m * scaled;
          v.v[1] = v.v[1] / m * scaled;
        }
      }
      break;
  }
  return v;
}

InputValue InputProcessor::ApplyAll(const std::vector<InputProcessor>& processors, InputValue value) {
  // Order matters: 0.8 through "scale(factor=2),clamp" ends at 1, through "clamp,scale(factor=2)"
  // at 1.6.
  for (const InputProcessor& p : processors) value = p.Apply(value);
  return value;
}

}  // namespace sky
