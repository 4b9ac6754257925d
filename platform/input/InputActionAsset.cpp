/*
 * Holds an asset's maps, actions and control schemes, and passes device changes, initial checks
 * and timeouts on to its actions. Edits set dirty_, and EnsureResolved then rebuilds the actions
 * map by map from the devices that DevicesFor picks. Code that can run action callbacks raises
 * dispatchDepth_ first; a rebuild asked for meanwhile leaves dirty_ set, and the outermost
 * EndDispatch carries it out. Detach cuts the link to the system, after which system_ is null and
 * lookups yield no devices.
 */
#include "platform/input/InputActionAsset.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputUpdateSystem.h"

namespace sky {

InputActionAsset::InputActionAsset(InputSystem& system, std::string_view name) : system_(&system), name_(name) {
  system_->Register(this);
  InputUpdateSystem::EnsureFor(system);
}

// system_ is null once Detach has run, and then there is no system left to unregister from.
InputActionAsset::~InputActionAsset() {
  if (system_ != nullptr) system_->Unregister(this);
}

// Actions go through AddAction, but bindings are copied with their parsed info_, so no path is
// parsed again. Composite indices inside info_ count from the start of the same map's list and
// therefore hold in the copy. Overrides travel along, since they sit in bindings_ and info_.
std::unique_ptr<InputActionAsset> InputActionAsset::Clone(InputSystem& system) const {
  auto copy = std::make_unique<InputActionAsset>(system, name_);
  for (const InputActionMap* m : mapList_) {
    InputActionMap& cm = copy->AddActionMap(m->name(), m->id());
    for (const InputAction* a : m->actionList_) {
      cm.AddAction({.name = a->name(),
                    .type = a->type(),
                    .expectedControlType = a->expectedControlType(),
                    .interactions = a->interactions(),
                    .processors = a->processors(),
                    .id = a->id(),
                    .initialStateCheck = a->wantsInitialStateCheck()});
    }
    cm.bindings_ = m->bindings_;
    cm.info_ = m->info_;
    cm.bindingMask_ = m->bindingMask_;
  }
  copy->schemes_ = schemes_;
  copy->bindingMask_ = bindingMask_;
  // The assignments above bypass the setters that would have marked the copy for a rebuild.
  copy->MarkDirty();
  return copy;
}

InputActionMap& InputActionAsset::AddActionMap(std::string_view name, std::string_view id) {
  // The lookup also compares ids, so a new name equal to another map's id returns that map.
  if (InputActionMap* existing = FindActionMap(name)) {
    Log::Error(fmt::format("Input actions '{}': a map named '{}' exists already; keeping the first", name_, name));
    return *existing;
  }
  maps_.push_back(std::unique_ptr<InputActionMap>(new InputActionMap(*this, name, id)));
  // mapList_ mirrors maps_ in the same order. Its raw pointers survive growth of maps_ because
  // each map is a separate heap object.
  mapList_.push_back(maps_.back().get());
  MarkDirty();
  return *maps_.back();
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view nameOrId) const {
  for (InputActionMap* m : mapList_) {
    // Names match in any letter case, ids exactly. Without the empty check, looking up "" would
    // hit the first map that has no id.
    if (inputstr::EqualsIgnoreCase(m->name(), nameOrId) || (!m->id().empty() && m->id() == nameOrId)) return m;
  }
  return nullptr;
}

InputAction* InputActionAsset::FindAction(std::string_view nameOrPath) const {
  // The first slash splits the text: "Player/Move" gives map "Player" and action "Move". If that
  // map is missing the result is null, with no search through the other maps.
  size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    InputActionMap* map = FindActionMap(nameOrPath.substr(0, slash));
    return map != nullptr ? map->FindAction(nameOrPath.substr(slash + 1)) : nullptr;
  }
  for (InputActionMap* m : mapList_) {
    if (InputAction* a = m->FindAction(nameOrPath)) return a;
  }
  return nullptr;
}

void InputActionAsset::AddControlScheme(InputControlScheme scheme) {
  if (FindControlScheme(scheme.name) != nullptr) {
    Log::Error(fmt::format("Input actions '{}': a control scheme named '{}' exists already; keeping the first", name_,
                           scheme.name));
    return;
  }
  schemes_.push_back(std::move(scheme));
}

// The pointer goes into schemes_ itself, so it holds only until AddControlScheme next grows the
// vector.
const InputControlScheme* InputActionAsset::FindControlScheme(std::string_view name) const {
  for (const InputControlScheme& s : schemes_) {
    if (inputstr::EqualsIgnoreCase(s.name, name)) return &s;
  }
  return nullptr;
}

void InputActionAsset::Enable() {
  for (InputActionMap* m : mapList_) m->Enable();
}

void InputActionAsset::Disable() {
  for (InputActionMap* m : mapList_) m->Disable();
}

bool InputActionAsset::enabled() const { return enabledActions_ > 0; }

void InputActionAsset::SetBindingMask(std::optional<InputBinding> mask) {
  bindingMask_ = std::move(mask);
  MarkDirty();
  EnsureResolved();
}

// nullopt means the asset has no list of its own, while an empty vector means a list without a
// present device. Ids are stored instead of pointers, so a removed device drops out here and
// leaves nothing dangling.
std::optional<std::vector<InputDevice*>> InputActionAsset::devices() const {
  if (!deviceIds_.has_value()) return std::nullopt;
  std::vector<InputDevice*> out;
  for (int id : *deviceIds_) {
    if (InputDevice* d = system_ != nullptr ? system_->FindDevice(id) : nullptr) out.push_back(d);
  }
  return out;
}

void InputActionAsset::SetDevices(std::optional<std::vector<InputDevice*>> devices) {
  if (devices.has_value()) {
    std::vector<int> ids;
    for (InputDevice* d : *devices) {
      // Null entries are skipped, so a list of nulls becomes an empty list, which selects no
      // device, unlike nullopt.
      if (d != nullptr) ids.push_back(d->deviceId());
    }
    deviceIds_ = std::move(ids);
  } else {
    deviceIds_.reset();
  }
  MarkDirty();
  EnsureResolved();
}

void InputActionAsset::MarkDirty() { dirty_ = true; }

void InputActionAsset::EnsureResolved() {
  if (dirty_) Resolve();
}

std::vector<InputDevice*> InputActionAsset::DevicesFor(const InputActionMap& map) const {
  // A map's list replaces the asset's and is not merged with it: map {3} under asset {1, 2} yields
  // device 3 alone.
  const std::optional<std::vector<int>>& ids = map.deviceIds_.has_value() ? map.deviceIds_ : deviceIds_;
  if (system_ == nullptr) return {};
  if (!ids.has_value()) return system_->devices();
  std::vector<InputDevice*> out;
  for (int id : *ids) {
    if (InputDevice* d = system_->FindDevice(id)) out.push_back(d);
  }
  return out;
}

void InputActionAsset::Resolve() {
  if (dispatchDepth_ > 0) {
    dirty_ = true;  // a callback changed devices, masks or bindings: rebuild once it returns
    return;
  }
  // Rebuilding can cancel actions, and their callbacks can change things again; a few passes settle any sane
  // listener, and the dirty flag carries the rest to the next update.
  for (int pass = 0; pass < 4 && dirty_; ++pass) {
    // Cleared before the rebuild, so that a change made by a callback during this pass sets it
    // again and earns another pass.
    dirty_ = false;
    BeginDispatch();
    for (InputActionMap* m : mapList_) {
      std::vector<InputDevice*> devices = DevicesFor(*m);
      for (InputAction* a : m->actionList_) a->Rebuild(devices);
    }
    // Lowered by hand because EndDispatch would call Resolve again from inside the loop; the loop
    // condition already covers a new change.
    --dispatchDepth_;
  }
}

void InputActionAsset::EndDispatch() {
  // Nested dispatches count down first: going from 2 to 1 rebuilds nothing, going from 1 to 0 with
  // dirty_ set does.
  if (--dispatchDepth_ == 0 && dirty_) Resolve();
}

void InputActionAsset::OnDevicesChanged() {
  if (deviceIds_.has_value() && system_ != nullptr) {
    // The list stays present even when its last id goes. Resetting it would widen the asset from
    // no device to all devices.
    std::erase_if(*deviceIds_, [&](int id) { return system_->FindDevice(id) == nullptr; });
  }
  for (InputActionMap* m : mapList_) {
    if (m->deviceIds_.has_value() && system_ != nullptr) {
      std::erase_if(*m->deviceIds_, [&](int id) { return system_->FindDevice(id) == nullptr; });
    }
  }
  MarkDirty();
  EnsureResolved();
}

void InputActionAsset::OnDeviceChanged(InputDevice& device, double time) {
  if (enabledActions_ == 0) return;
  BeginDispatch();
  for (InputActionMap* m : mapList_) {
    for (InputAction* a : m->actionList_) {
      // Checked right before each call, since a callback of an earlier action may have disabled
      // this one.
      if (a->enabled()) a->OnDeviceChanged(device, time);
    }
  }
  EndDispatch();
}

void InputActionAsset::RunInitialChecks(double time) {
  if (enabledActions_ == 0) return;
  BeginDispatch();
  for (InputActionMap* m : mapList_) {
    for (InputAction* a : m->actionList_) a->RunInitialCheck(time);
  }
  EndDispatch();
}

void InputActionAsset::RunTimeouts(double time) {
  if (enabledActions_ == 0) return;
  BeginDispatch();
  for (InputActionMap* m : mapList_) {
    for (InputAction* a : m->actionList_) a->RunTimeouts(time);
  }
  EndDispatch();
}

void InputActionAsset::Detach() {
  // The system is going away: drop every pointer into its devices. Actions read as disabled from here on.
  for (InputActionMap* m : mapList_) {
    for (InputAction* a : m->actionList_) {
      a->entries_.clear();
      a->ResetState();
      // Must come before the flag is cleared, or the count would keep actions that are no longer
      // enabled.
      if (a->enabled_) enabledActions_--;
      a->enabled_ = false;
      a->phase_ = InputActionPhase::Disabled;
    }
  }
  system_ = nullptr;
}

}  // namespace sky
