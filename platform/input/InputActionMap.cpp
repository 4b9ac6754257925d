/*
 * Keeps a map's actions and bindings, and the parsed form of each binding. bindings_ holds the
 * text and info_ the parse result at the same index, so the two must grow together and keep their
 * order. ParseBinding does the checking for AddBinding as well as for the JSON reader. Changes
 * mark the owning asset dirty; overrides, masks and device lists also ask it to resolve at once,
 * while adding actions or bindings leaves that to a later EnsureResolved.
 */
#include "platform/input/InputActionMap.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"

namespace sky {

InputActionMap::InputActionMap(InputActionAsset& asset, std::string_view name, std::string_view id)
    : asset_(&asset), name_(name), id_(id) {}

InputActionMap::~InputActionMap() = default;

InputAction& InputActionMap::AddAction(const InputActionSetup& setup) {
  // Ids are compared too, so a name equal to an existing action's id returns that action.
  if (InputAction* existing = FindAction(setup.name)) {
    Log::Error(
        fmt::format("Input map '{}': an action named '{}' exists already; keeping the first", name_, setup.name));
    return *existing;
  }
  actions_.push_back(std::unique_ptr<InputAction>(new InputAction(*this, setup)));
  actionList_.push_back(actions_.back().get());
  asset_->MarkDirty();
  return *actions_.back();
}

InputAction* InputActionMap::FindAction(std::string_view nameOrId) const {
  for (InputAction* a : actionList_) {
    // As with maps, names ignore letter case and ids do not, and an empty id matches nothing.
    if (inputstr::EqualsIgnoreCase(a->name(), nameOrId) || (!a->id().empty() && a->id() == nameOrId)) return a;
  }
  return nullptr;
}

// Fills `out` from the binding's text without touching a map. On failure it returns false with
// `field` naming the culprit, and out.valid stays false. `previous` and `previousInfo` describe
// the binding directly before this one, or are null for the first.
bool InputActionMap::ParseBinding(const InputBinding& binding, const InputBinding* previous,
                                  const BindingInfo* previousInfo, int previousIndex, BindingInfo& out,
                                  std::string& field, std::string& error) {
  out = BindingInfo();
  if (binding.isComposite && binding.isPartOfComposite) {
    field = "isPartOfComposite";
    error = "a binding cannot be a composite and a composite part at once";
    return false;
  }
  if (binding.isComposite) {
    if (!InputCompositeDef::Parse(binding.path, out.composite, error)) {
      field = "path";
      return false;
    }
  } else if (!InputControlPath::Parse(binding.path, out.path, error)) {
    field = "path";
    return false;
  }
  if (binding.isPartOfComposite) {
    // Parts are tied to their composite by position alone, so the neighbour before must be the
    // composite itself or another part.
    if (previous == nullptr || previousInfo == nullptr || (!previous->isComposite && !previous->isPartOfComposite)) {
      field = "isPartOfComposite";
      error = "a composite part must follow its composite binding";
      return false;
    }
    // The definition is taken from the direct predecessor, and a refused one may not hold it. One
    // refused part therefore also refuses the parts right behind it.
    if (!previousInfo->valid) {
      field = "isPartOfComposite";
      error = "its composite binding is unusable";
      return false;
    }
    // With the composite at index 4, the part at 5 sees it directly and stores 4; the part at 6
    // copies that 4 from the part at 5.
    out.compositeIndex = previous->isComposite ? previousIndex : previousInfo->compositeIndex;
    const InputCompositeDef& def = previousInfo->composite;
    // Each part carries its own copy of the definition, so the next part needs to look back by one
    // binding only.
    out.composite = def;
    out.partIndex = def.PartIndex(binding.name);
    if (out.partIndex < 0) {
      field = "name";
      std::string parts;
      // Builds the list of valid names for the message, with a comma before each name but the
      // first.
      for (int i = 0; i < def.partCount(); ++i) parts += (i ? ", " : "") + std::string(def.PartName(i));
      error = fmt::format("'{}' is not a part of this composite (parts: {})", binding.name, parts);
      return false;
    }
  }
  if (!InputInteractionDef::ParseList(binding.interactions, out.interactions, error)) {
    field = "interactions";
    return false;
  }
  if (!InputProcessor::ParseList(binding.processors, out.processors, error)) {
    field = "processors";
    return false;
  }
  out.valid = true;
  return true;
}

// A binding that fails to parse is still stored, marked invalid. That keeps bindings_ and info_ in
// step and makes the returned index valid in either case.
int InputActionMap::AddBinding(const InputBinding& binding) {
  int index = static_cast<int>(bindings_.size());
  // These point into the vectors, so they are used up before the push_back calls below, which may
  // move the elements.
  const InputBinding* previous = index > 0 ? &bindings_[index - 1] : nullptr;
  const BindingInfo* previousInfo = index > 0 ? &info_[index - 1] : nullptr;
  BindingInfo info;
  std::string field, error;
  if (!ParseBinding(binding, previous, previousInfo, index - 1, info, field, error)) {
    Log::Error(fmt::format("Input map '{}': binding {} ('{}') field '{}': {}; the binding is ignored", name_, index,
                           binding.path, field, error));
    info.valid = false;
  }
  bindings_.push_back(binding);
  info_.push_back(std::move(info));
  asset_->MarkDirty();
  return index;
}

int InputActionMap::AddBinding(std::string_view path, std::string_view action, std::string_view groups) {
  InputBinding b;
  b.path = std::string(path);
  b.action = std::string(action);
  b.groups = std::string(groups);
  return AddBinding(b);
}

InputActionMap::CompositeBuilder InputActionMap::AddCompositeBinding(std::string_view action,
                                                                     std::string_view composite,
                                                                     std::string_view name,
                                                                     std::string_view interactions) {
  InputBinding b;
  b.name = std::string(name);
  b.path = std::string(composite);
  b.action = std::string(action);
  b.interactions = std::string(interactions);
  b.isComposite = true;
  // The builder remembers the composite's index, which With uses to check that parts still follow
  // it.
  return CompositeBuilder(*this, AddBinding(b));
}

InputActionMap::CompositeBuilder& InputActionMap::CompositeBuilder::With(std::string_view part, std::string_view path,
                                                                         std::string_view groups,
                                                                         std::string_view processors) {
  const auto& all = map_->bindings_;
  // True while the composite is the last binding, or the last binding is one of its parts. With
  // the composite at 4 and parts at 5 and 6, another part may follow; once a plain binding sits at
  // 7, With logs an error and adds nothing.
  bool contiguous =
      !all.empty() && (static_cast<int>(all.size()) - 1 == compositeIndex_ ||
                       (all.back().isPartOfComposite && map_->info_.back().compositeIndex == compositeIndex_));
  if (!contiguous) {
    Log::Error(fmt::format("Input map '{}': part '{}' added after other bindings; parts must follow their composite",
                           map_->name_, part));
    return *this;
  }
  InputBinding b;
  b.name = std::string(part);
  b.path = std::string(path);
  b.groups = std::string(groups);
  b.processors = std::string(processors);
  // Repeating the composite's action lets a saved override of this part name the action as well.
  b.action = all[compositeIndex_].action;
  b.isPartOfComposite = true;
  map_->AddBinding(b);
  return *this;
}

// Bindings without an id are passed over, so an empty id gives -1 and not the first such binding.
int InputActionMap::FindBindingIndex(std::string_view bindingId) const {
  for (size_t i = 0; i < bindings_.size(); ++i)
    if (!bindings_[i].id.empty() && bindings_[i].id == bindingId) return static_cast<int>(i);
  return -1;
}

bool InputActionMap::ApplyBindingOverride(int index, std::string_view path) {
  if (index < 0 || index >= static_cast<int>(bindings_.size())) {
    Log::Warning(fmt::format("Input map '{}': no binding {} to remap", name_, index));
    return false;
  }
  InputBinding& binding = bindings_[index];
  if (binding.isComposite) {
    Log::Warning(fmt::format("Input map '{}': binding {} is a composite; remap its parts instead", name_, index));
    return false;
  }
  // Parsed into a local first, so a path that is refused leaves the current one in use.
  InputControlPath parsed;
  std::string error;
  if (!InputControlPath::Parse(path, parsed, error)) {
    Log::Warning(fmt::format("Input map '{}': '{}' cannot replace binding {} ({})", name_, path, index, error));
    return false;
  }
  // The authored text in binding.path stays untouched, since RemoveBindingOverride parses it again
  // to restore it. The valid flag is not changed either, so an override does not revive a refused
  // binding.
  binding.overridePath = std::string(path);
  info_[index].path = std::move(parsed);
  asset_->MarkDirty();
  asset_->EnsureResolved();
  return true;
}

void InputActionMap::RemoveBindingOverride(int index) {
  // A bad index or a binding without an override ends here, which spares the asset a needless
  // rebuild.
  if (index < 0 || index >= static_cast<int>(bindings_.size()) || bindings_[index].overridePath.empty()) return;
  InputBinding& binding = bindings_[index];
  binding.overridePath.clear();
  // The authored path parsed when it was added; a path that did not parse left the binding unusable for good.
  InputControlPath parsed;
  std::string error;
  if (info_[index].valid && InputControlPath::Parse(binding.path, parsed, error)) info_[index].path = std::move(parsed);
  asset_->MarkDirty();
  asset_->EnsureResolved();
}

void InputActionMap::RemoveAllBindingOverrides() {
  for (size_t i = 0; i < bindings_.size(); ++i) RemoveBindingOverride(static_cast<int>(i));
}

void InputActionMap::Enable() {
  for (InputAction* a : actionList_) a->Enable();
}

void InputActionMap::Disable() {
  for (InputAction* a : actionList_) a->Disable();
}

// One enabled action is enough; a map without actions reads as disabled.
bool InputActionMap::enabled() const {
  for (const InputAction* a : actionList_) {
    if (a->enabled()) return true;
  }
  return false;
}

void InputActionMap::SetBindingMask(std::optional<InputBinding> mask) {
  bindingMask_ = std::move(mask);
  asset_->MarkDirty();
  asset_->EnsureResolved();
}

std::optional<std::vector<InputDevice*>> InputActionMap::devices() const {
  if (!deviceIds_.has_value()) return std::nullopt;
  std::vector<InputDevice*> out;
  // Null after the asset was detached, and then a stored list comes back empty.
  InputSystem* system = asset_->system();
  for (int id : *deviceIds_) {
    if (InputDevice* d = system != nullptr ? system->FindDevice(id) : nullptr) out.push_back(d);
  }
  return out;
}

// A list set here takes the place of the asset's in DevicesFor, and nullopt makes the map follow
// the asset again. An empty list is not the same: it leaves the map without devices.
void InputActionMap::SetDevices(std::optional<std::vector<InputDevice*>> devices) {
  if (devices.has_value()) {
    std::vector<int> ids;
    for (InputDevice* d : *devices) {
      if (d != nullptr) ids.push_back(d->deviceId());
    }
    deviceIds_ = std::move(ids);
  } else {
    deviceIds_.reset();
  }
  asset_->MarkDirty();
  asset_->EnsureResolved();
}

// Both masks have to let the binding through, and a mask that is not set lets everything through.
// A binding that matches the map's mask but not the asset's is therefore left out.
bool InputActionMap::PassesMasks(const InputBinding& binding) const {
  if (bindingMask_.has_value() && !binding.Matches(*bindingMask_)) return false;
  const auto& assetMask = asset_->bindingMask();
  return !assetMask.has_value() || binding.Matches(*assetMask);
}

}  // namespace sky
