/*
 * Finds a remappable control by its binding id, overrides its path, and keeps all overrides as one
 * JSON string in the player preferences. Remap and ResetAll change the given controls first and
 * then save them; ApplySaved goes the other way, laying the stored string over another copy. Remap
 * and Describe both resolve their slot through MapOf on each call, so no map or index is held
 * between calls.
 */
#include "game/player/ControlBindings.h"

#include <fmt/format.h>

#include <cctype>

#include "game/core/GamePreferences.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputActionMap.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane::ControlBindings {

namespace {
constexpr std::string_view kSource = "Saved controls";

// The binding with this id and its map, or nulls.
sky::InputActionMap* MapOf(const NimbrelSkyvane& controls, const Slot& slot, int& index) {
  // `index` counts within the returned map only, so the two belong together. On a miss it is
  // negative, and callers test the pointer instead.
  for (sky::InputActionMap* map : controls.asset().actionMaps()) {
    index = map->FindBindingIndex(slot.bindingId);
    if (index >= 0) return map;
  }
  return nullptr;
}

void Save(const NimbrelSkyvane& controls) {
  sky::PlayerPrefs::SetString(GamePreferences::ControlBindingsKey, controls.asset().SaveBindingOverridesAsJson());
  sky::PlayerPrefs::Save();
}
}  // namespace

const std::vector<Slot>& Slots() {
  // The first keyboard binding of each steering direction (the arrow keys stay as they are), the two action
  // keys, and the gamepad's steering stick and take-off trigger.
  static const std::vector<Slot> slots = {
      {"Steer up", "00a1513d-4f76-5511-8c81-03b3b7297fe8", Device::Keyboard},
      {"Steer down", "444eab05-c8ec-5d24-aaee-a2c7e85d4c3c", Device::Keyboard},
      {"Steer left", "683fbe85-208e-5f84-9ab2-a10a48957d0a", Device::Keyboard},
      {"Steer right", "7cfdd962-d7ec-5e3e-ad94-4489b647985c", Device::Keyboard},
      {"Pulse", "46381ec9-52f2-5098-a8d6-a5abc6d2567c", Device::Keyboard},
      {"Punch", "af0b327a-d7ea-54e4-b57f-f229470bfc06", Device::Keyboard},
      {"Steer (pad)", "b68b70f2-a5be-5a5a-be05-31f59f6cf216", Device::Gamepad},
      {"Take off (pad)", "3f575528-be79-5768-a132-566bb35caa50", Device::Gamepad},
  };
  return slots;
}

void ApplySaved(NimbrelSkyvane& controls) {
  const std::string saved = sky::PlayerPrefs::GetString(GamePreferences::ControlBindingsKey, "");
  if (saved.empty()) return;
  controls.asset().LoadBindingOverridesFromJson(saved, kSource);
}

bool Remap(NimbrelSkyvane& controls, const Slot& slot, std::string_view path) {
  int index = -1;
  sky::InputActionMap* map = MapOf(controls, slot, index);
  if (!map) {
    sky::Log::Warning(fmt::format("Controls: no binding '{}' to remap", slot.label));
    return false;
  }
  if (!map->ApplyBindingOverride(index, path)) return false;
  Save(controls);
  return true;
}

void ResetAll(NimbrelSkyvane& controls) {
  controls.asset().RemoveAllBindingOverrides();
  Save(controls);
}

std::string Describe(const NimbrelSkyvane& controls, const Slot& slot) {
  int index = -1;
  sky::InputActionMap* map = MapOf(controls, slot, index);
  if (!map) return "-";
  const std::string& path = map->bindings()[index].effectivePath();
  // "<Keyboard>/rightArrow" -> "Right Arrow"; "<Gamepad>/leftStick" -> "Left Stick".
  const size_t slash = path.rfind('/');
  // Without a slash the whole path is the name.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // A later capital gets a space before it, a digit only when the character ahead of it is not a
    // digit: "f10" becomes "F 10", not "F 1 0". Handling the first character apart keeps name[i -
    // 1] from being read at index zero. The casts matter because the cctype functions are
    // undefined for negative char values.
    if (i == 0) shown += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (std::isupper(static_cast<unsigned char>(c)) || (std::isdigit(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(name[i - 1])))) {
      shown += ' ';
      shown += c;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace skyvane::ControlBindings
