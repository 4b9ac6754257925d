// The controls a player may remap, and their keeping: a remapped control is an override on the input actions'
// own binding (the authored binding stays as it was), saved with the preferences and laid over every fresh
// copy of the controls, so a key chosen in the settings steers in the next run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skyvane {

class NimbrelSkyvane;

namespace ControlBindings {

enum class Device { Keyboard, Gamepad };

// One remappable binding of the definition, by its id.
struct Slot {
  const char* label;
  const char* bindingId;
  Device device;
};

const std::vector<Slot>& Slots();

// Lays the saved remapping over `controls`; saved text that does not fit the definition is skipped with one
// log line and the authored bindings stay.
void ApplySaved(NimbrelSkyvane& controls);
// Points the slot at `path` ("<Keyboard>/j", "<Gamepad>/rightStick") and saves every override of `controls`.
// False, with the reason logged and nothing saved, when the path cannot be bound.
bool Remap(NimbrelSkyvane& controls, const Slot& slot, std::string_view path);
// Back to the authored bindings, saved.
void ResetAll(NimbrelSkyvane& controls);
// The control the slot reads now, for its button: "W", "Right Arrow", "Left Stick".
std::string Describe(const NimbrelSkyvane& controls, const Slot& slot);

}  // namespace ControlBindings
}  // namespace skyvane
