// An input-actions definition: action maps plus control schemes, loaded from a JSON definition file or built in
// code. The asset resolves its bindings against the system's devices (again whenever devices, masks or bindings
// change) and receives the system's updates while any of its actions is enabled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputActionMap.h"
#include "platform/input/InputControlScheme.h"
#include "platform/input/InputSystem.h"

namespace sky {

class InputActionAsset {
 public:
  explicit InputActionAsset(InputSystem& system = InputSystem::Main(), std::string_view name = {});
  ~InputActionAsset();
  InputActionAsset(const InputActionAsset&) = delete;
  InputActionAsset& operator=(const InputActionAsset&) = delete;

  // Reads a definition. On any malformed field it logs one line naming `source` and the field, and returns
  // nullptr; problems that leave the definition usable (a path no known device has, a binding to an unknown
  // action) are logged as warnings.
  static std::unique_ptr<InputActionAsset> FromJson(std::string_view json, std::string_view source,
                                                    InputSystem& system = InputSystem::Main());
  static std::unique_ptr<InputActionAsset> LoadFromFile(const std::string& path,
                                                        InputSystem& system = InputSystem::Main());

  // A copy of the maps, actions, bindings, schemes and binding mask for another owner, without parsing anything
  // again. Device lists, enabled state and callbacks are not copied.
  std::unique_ptr<InputActionAsset> Clone(InputSystem& system = InputSystem::Main()) const;

  const std::string& name() const { return name_; }
  InputSystem* system() const { return system_; }

  // Returns the existing map when the name is taken (and logs it).
  InputActionMap& AddActionMap(std::string_view name, std::string_view id = {});
  const std::vector<InputActionMap*>& actionMaps() const { return mapList_; }
  InputActionMap* FindActionMap(std::string_view nameOrId) const;
  // "Player/Move", or a bare action name (first map that has it), or an action id.
  InputAction* FindAction(std::string_view nameOrPath) const;

  void AddControlScheme(InputControlScheme scheme);
  const std::vector<InputControlScheme>& controlSchemes() const { return schemes_; }
  const InputControlScheme* FindControlScheme(std::string_view name) const;

  void Enable();
  void Disable();
  bool enabled() const;

  // The overrides of every map as JSON text, to be kept with the player's settings:
  //   {"bindings":[{"action":"Player/Shoot","id":"<binding id>","path":"<Keyboard>/j"}]}
  std::string SaveBindingOverridesAsJson() const;
  // Applies overrides saved by SaveBindingOverridesAsJson (after removing any present). Entries naming a map or
  // binding this asset does not have, or a path that does not parse, are skipped with one log line naming
  // `source`; text that is not such a record applies nothing. False when anything was skipped.
  bool LoadBindingOverridesFromJson(std::string_view json, std::string_view source = "binding overrides");
  void RemoveAllBindingOverrides();

  const std::optional<InputBinding>& bindingMask() const { return bindingMask_; }
  void SetBindingMask(std::optional<InputBinding> mask);
  std::optional<std::vector<InputDevice*>> devices() const;
  void SetDevices(std::optional<std::vector<InputDevice*>> devices);

 private:
  friend class InputSystem;
  friend class InputActionMap;
  friend class InputAction;

  void MarkDirty();
  void EnsureResolved();
  void Resolve();
  std::vector<InputDevice*> DevicesFor(const InputActionMap& map) const;
  void BeginDispatch() { ++dispatchDepth_; }
  void EndDispatch();
  void OnDevicesChanged();
  void OnDeviceChanged(InputDevice& device, double time);
  void RunInitialChecks(double time);
  void RunTimeouts(double time);
  void Detach();
  void ActionEnabledChanged(bool enabled) { enabledActions_ += enabled ? 1 : -1; }

  InputSystem* system_;
  std::string name_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
  std::vector<InputActionMap*> mapList_;
  std::vector<InputControlScheme> schemes_;
  std::optional<InputBinding> bindingMask_;
  std::optional<std::vector<int>> deviceIds_;
  int enabledActions_ = 0;
  int dispatchDepth_ = 0;
  bool dirty_ = true;
};

}  // namespace sky
