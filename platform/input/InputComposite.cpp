/*
 * Turns a composite binding's path into a kind and mode, numbers its part slots, and folds the
 * parts' current values into one value. The slot numbers tie these steps together: the name tables
 * decide which slot a part name gets, and evaluation reads its input array by the same numbers.
 */
#include "platform/input/InputComposite.h"

#include <fmt/format.h>

#include "platform/input/InputNamedParameters.h"
#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"

namespace sky {

namespace {
// The order is fixed by Evaluate, which reads slots 0 to 3 as these directions; moving a name here
// would swap directions there.
constexpr const char* kVectorParts[] = {"up", "down", "left", "right"};
constexpr const char* kModifierParts[] = {"modifier", "binding"};
}  // namespace

bool InputCompositeDef::Parse(std::string_view path, InputCompositeDef& out, std::string& error) {
  out = InputCompositeDef();
  std::vector<InputNamedParameters> list;
  if (!InputNamedParameters::ParseList(path, list, error)) return false;
  if (list.size() != 1) {
    error = fmt::format("a composite path names exactly one composite (got '{}')", path);
    return false;
  }
  const InputNamedParameters& item = list.front();
  if (inputstr::EqualsIgnoreCase(item.name, "2DVector") || inputstr::EqualsIgnoreCase(item.name, "Dpad")) {
    out.kind = Kind::Vector2;
    bool normalize = true;
    if (!item.GetBool("normalize", normalize, error)) return false;
    // This only sets the starting mode. An explicit mode read on the next line replaces it, so
    // normalize=false together with mode=2 ends up as mode 2.
    out.mode = normalize ? 0 : 1;
    if (!item.GetInt("mode", out.mode, error)) return false;
    if (out.mode < 0 || out.mode > 2) {
      error = fmt::format("{}: mode must be 0, 1 or 2 (got {})", item.name, out.mode);
      return false;
    }
    return true;
  }
  if (inputstr::EqualsIgnoreCase(item.name, "OneModifier")) {
    out.kind = Kind::OneModifier;
    return true;
  }
  error = fmt::format("unknown composite '{}' (known: 2DVector, Dpad, OneModifier)", item.name);
  return false;
}

int InputCompositeDef::PartIndex(std::string_view part) const {
  for (int i = 0; i < partCount(); ++i) {
    if (inputstr::EqualsIgnoreCase(part, PartName(i))) return i;
  }
  return -1;
}

const char* InputCompositeDef::PartName(int index) const {
  if (index < 0 || index >= partCount()) return "";
  return kind == Kind::Vector2 ? kVectorParts[index] : kModifierParts[index];
}

InputValue InputCompositeDef::Evaluate(const InputValue* parts, const InputSettings& settings) const {
  if (kind == Kind::OneModifier) {
    const InputValue& binding = parts[1];
    bool held = parts[0].Magnitude() >= settings.defaultButtonPressPoint;
    // A released modifier yields the default of the binding's own type, so the result's type does
    // not change with the modifier.
    return held ? binding : InputValue::Default(binding.type);
  }
  float value[4];
  for (int i = 0; i < 4; ++i) {
    float m = parts[i].Magnitude();
    value[i] = mode == 2 ? m : (m >= settings.defaultButtonPressPoint ? 1.0f : 0.0f);
  }
  // Opposite parts subtract: in mode 2, right at 1 and up at 0.25 give (1, 0.25).
  Vector2 v{value[3] - value[2], value[0] - value[1]};
  if (mode == 0) v = v.normalized();
  return InputValue::Of(v);
}

}  // namespace sky
