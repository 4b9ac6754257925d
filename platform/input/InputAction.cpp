/*
 * Turns the readings of bound controls into an action's value, phase and callbacks. Rebuild
 * resolves the map's bindings into entries_; when a device changes, ComputeEntryValue re-reads the
 * affected entries and HandleEntryChange passes each one that differs to ProcessDefault or, if it
 * has interactions, through ApplySteps. Both routes end in Emit, which sets phase_ and calls the
 * listeners. driver_ is the index of the entry that currently holds the action, or -1 at rest.
 * Listeners may disable or rebuild the action from inside a callback, so code that goes on after
 * Emit compares epoch_ or checks the returned flag first.
 */
#include "platform/input/InputAction.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputActionMap.h"
#include "platform/input/InputControl.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputStrings.h"
#include "platform/input/InputSystem.h"

namespace sky {

// Returns a string literal, so callers need not free it; a value outside the enumerators, such as
// a bad cast, gives "?".
const char* InputActionTypeName(InputActionType type) {
  switch (type) {
    case InputActionType::Value: return "Value";
    case InputActionType::Button: return "Button";
    case InputActionType::PassThrough: return "PassThrough";
  }
  return "?";
}

const char* InputActionPhaseName(InputActionPhase phase) {
  switch (phase) {
    case InputActionPhase::Disabled: return "Disabled";
    case InputActionPhase::Waiting: return "Waiting";
    case InputActionPhase::Started: return "Started";
    case InputActionPhase::Performed: return "Performed";
    case InputActionPhase::Canceled: return "Canceled";
  }
  return "?";
}

// An empty name and an unrecognised one both return nullopt; `known` alone tells them apart, true
// for the empty name and false for the other. Matching ignores case, so "vector2" gives Vector2.
std::optional<InputValueType> ExpectedControlValueType(std::string_view type, bool* known) {
  using inputstr::EqualsIgnoreCase;
  if (known != nullptr) *known = true;
  if (type.empty()) return std::nullopt;
  for (const char* name : {"Button", "Axis", "Digital", "Integer", "Analog", "Key", "Double", "TouchPhase"}) {
    if (EqualsIgnoreCase(type, name)) return InputValueType::Float;
  }
  for (const char* name : {"Vector2", "Stick", "Dpad", "Touch"}) {
    if (EqualsIgnoreCase(type, name)) return InputValueType::Vector2;
  }
  if (EqualsIgnoreCase(type, "Vector3")) return InputValueType::Vector3;
  if (EqualsIgnoreCase(type, "Quaternion")) return InputValueType::Quaternion;
  if (known != nullptr) *known = false;
  return std::nullopt;
}

// Compares with the system-wide default press point, not with one set by an interaction. The bound
// is inclusive: at a press point of 0.5, a magnitude of 0.5 reads as pressed.
bool InputAction::CallbackContext::ReadValueAsButton() const {
  const InputSystem* system = action_->system();
  float pp = system != nullptr ? system->settings().defaultButtonPressPoint : 0.5f;
  return value_.Magnitude() >= pp;
}

InputAction::InputAction(InputActionMap& map, const InputActionSetup& setup)
    : map_(&map),
      name_(setup.name),
      id_(setup.id),
      expectedControlType_(setup.expectedControlType),
      interactionsText_(setup.interactions),
      processorsText_(setup.processors),
      type_(setup.type),
      initialStateCheck_(setup.initialStateCheck) {
  // Called without `known`, so an unrecognised type name leaves this empty and the action accepts
  // controls of any type, just as with an empty name.
  expectedValueType_ = ExpectedControlValueType(expectedControlType_);
  std::string error;
  // A list that fails to parse is logged and cleared, so the action works on without interactions
  // instead of with the part parsed before the error. The processors below are treated the same
  // way.
  if (!InputInteractionDef::ParseList(interactionsText_, interactionDefs_, error)) {
    Log::Error(fmt::format("Input action '{}': interactions '{}' ignored: {}", fullName(), interactionsText_, error));
    interactionDefs_.clear();
  }
  if (!InputProcessor::ParseList(processorsText_, processorList_, error)) {
    Log::Error(fmt::format("Input action '{}': processors '{}' ignored: {}", fullName(), processorsText_, error));
    processorList_.clear();
  }
}

InputAction::~InputAction() = default;

std::string InputAction::fullName() const { return map_->name() + "/" + name_; }

InputSystem* InputAction::system() const { return map_->asset().system(); }

uint64_t InputAction::CurrentUpdate() const {
  const InputSystem* s = system();
  return s != nullptr ? s->updateCount() : 0;
}

// The first interaction of the action's own list with a positive press point wins: points of 0 and
// 0.7 give 0.7. Interactions set on single bindings are not consulted. Otherwise the system's
// default applies, or 0.5 when the asset has no system.
float InputAction::PressPoint() const {
  for (const InputInteractionDef& def : interactionDefs_) {
    if (def.pressPoint > 0.0f) return def.pressPoint;
  }
  const InputSystem* s = system();
  return s != nullptr ? s->settings().defaultButtonPressPoint : 0.5f;
}

bool InputAction::Accepts(InputValueType type) const {
  return !expectedValueType_.has_value() || *expectedValueType_ == type;
}

// A binding may name its action by plain name, by id or as "Map/Action", in any letter case. A
// binding with no action name matches nothing.
bool InputAction::BindingTargetsMe(const InputBinding& binding) const {
  if (binding.action.empty()) return false;
  if (inputstr::EqualsIgnoreCase(binding.action, name_)) return true;
  if (!id_.empty() && inputstr::EqualsIgnoreCase(binding.action, id_)) return true;
  return inputstr::EqualsIgnoreCase(binding.action, fullName());
}

// Composite entries have no control of their own, so they depend on a device through any one of
// their parts.
bool InputAction::Entry::Uses(const InputDevice& device) const {
  if (control != nullptr) return &control->device() == &device;
  for (const Part& p : parts) {
    if (&p.control->device() == &device) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Enable / disable / reading

void InputAction::Enable() {
  if (enabled_) return;
  InputActionAsset& asset = map_->asset();
  // Resolved before enabled_ is set, so a Rebuild run from here sees a disabled action and fires
  // no callbacks.
  asset.EnsureResolved();
  enabled_ = true;
  ++epoch_;
  phase_ = InputActionPhase::Waiting;
  // Takes the present readings as the baseline. OnDeviceChanged skips values that did not change,
  // so without an initial check a button held now stays silent until it moves, and its release
  // alone starts nothing.
  RefreshEntries();
  pendingInitialCheck_ = initialStateCheck_;
  for (Entry& e : entries_) e.pendingCheck = initialStateCheck_;
  pressed_ = false;
  asset.ActionEnabledChanged(true);
}

void InputAction::Disable() {
  if (!enabled_) return;
  enabled_ = false;
  ++epoch_;
  // Taken after the bump above, so a difference later means that something else changed the
  // action, not this call.
  uint64_t epoch = epoch_;
  map_->asset().ActionEnabledChanged(false);
  if (IsInProgress()) {
    // Whatever was held no longer counts: listeners hear a cancel and the value drops to rest.
    driver_ = -1;
    Emit(InputActionPhase::Canceled, -1, system() != nullptr ? system()->time() : 0.0);
    // Going on would wipe the state that the new Enable has just set up and leave the phase at
    // Disabled.
    if (epoch != epoch_) return;  // re-enabled from the cancel callback
  }
  ResetState();
  phase_ = InputActionPhase::Disabled;
}

// Clears progress without any callback; Disable sends the cancel beforehand. pressed_ drops
// without a release being recorded, so disabling alone does not make WasReleasedThisFrame true.
void InputAction::ResetState() {
  driver_ = -1;
  driverInteraction_ = -1;
  pressed_ = false;
  pendingInitialCheck_ = false;
  for (Entry& e : entries_) {
    for (InputInteractionState& i : e.interactions) i.Reset();
  }
}

// At rest or disabled there is no driving entry, so the result is the zero of the expected type,
// or a Float when any type is accepted.
InputValue InputAction::value() const {
  if (!enabled_ || driver_ < 0 || driver_ >= static_cast<int>(entries_.size())) {
    return InputValue::Default(expectedValueType_.value_or(InputValueType::Float));
  }
  return entries_[driver_].value;
}

float InputAction::GetControlMagnitude() const {
  if (!enabled_ || driver_ < 0) return 0.0f;
  return entries_[driver_].actuation;
}

InputControl* InputAction::activeControl() const {
  if (!enabled_ || driver_ < 0) return nullptr;
  const Entry& e = entries_[driver_];
  // For a composite this is the part with the greatest magnitude at the last computation.
  return e.control != nullptr ? e.control : e.activeControl;
}

bool InputAction::IsPressed() const { return enabled_ && pressed_; }
// The update stamps start at kNever, so these queries are false before the first event even when
// CurrentUpdate returns 0 for want of a system.
bool InputAction::WasPressedThisFrame() const { return enabled_ && pressedUpdate_ == CurrentUpdate(); }
// Not tied to enabled_, so a release recorded in this update can still be read after the action is
// disabled in the same update.
bool InputAction::WasReleasedThisFrame() const { return releasedUpdate_ == CurrentUpdate(); }
bool InputAction::WasPerformedThisFrame() const { return enabled_ && performedUpdate_ == CurrentUpdate(); }

std::vector<const InputBinding*> InputAction::bindings() const {
  std::vector<const InputBinding*> out;
  const auto& all = map_->bindings();
  for (size_t i = 0; i < all.size(); ++i) {
    // Parts are collected with their composite below, which relies on them following it directly
    // in the map's list. The returned pointers point into that list and are valid only while it is
    // unchanged.
    if (all[i].isPartOfComposite) continue;
    if (!BindingTargetsMe(all[i])) continue;
    out.push_back(&all[i]);
    if (all[i].isComposite) {
      for (size_t p = i + 1; p < all.size() && all[p].isPartOfComposite; ++p) out.push_back(&all[p]);
    }
  }
  return out;
}

std::vector<InputControl*> InputAction::controls() const {
  // Entries may be out of date until the asset has resolved its bindings, so this comes before
  // reading them.
  map_->asset().EnsureResolved();
  std::vector<InputControl*> out;
  auto add = [&](InputControl* c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  for (const Entry& e : entries_) {
    if (e.control != nullptr) add(e.control);
    for (const Part& p : e.parts) add(p.control);
  }
  return out;
}

void InputAction::ReportTypeMismatch(InputValueType wanted, const InputValue& got, const InputControl* control) const {
  // Logged once in the action's lifetime, since a mismatched read is likely to be repeated every
  // frame.
  if (typeErrorLogged_) return;
  typeErrorLogged_ = true;
  Log::Error(fmt::format("Input action '{}': cannot read a {} from {} (control '{}'); reading the default instead",
                         fullName(), InputValueTypeName(wanted), InputValueTypeName(got.type),
                         control != nullptr ? control->path() : std::string("none")));
}

// ---------------------------------------------------------------------------------------------------------------
// Resolution

void InputAction::Rebuild(const std::vector<InputDevice*>& devices) {
  std::vector<Entry> old = std::move(entries_);
  entries_.clear();
  const InputActionMap& map = *map_;
  const auto& bindings = map.bindings();
  std::vector<InputControl*> found;

  // The binding's interactions come before the action's own. The order counts: steps are applied
  // in it, and the first interaction to start on an idle action takes hold of it.
  auto interactionsFor = [&](const InputActionMap::BindingInfo& info) {
    std::vector<InputInteractionState> out;
    for (const InputInteractionDef& s : info.interactions) out.emplace_back(s);
    for (const InputInteractionDef& s : interactionDefs_) out.emplace_back(s);
    return out;
  };

  for (size_t b = 0; b < bindings.size(); ++b) {
    const InputBinding& binding = bindings[b];
    if (binding.isPartOfComposite || !BindingTargetsMe(binding)) continue;
    const InputActionMap::BindingInfo& info = map.info(static_cast<int>(b));
    if (!info.valid) continue;
    if (binding.isComposite) {
      Entry e;
      e.bindingIndex = static_cast<int>(b);
      e.composite = true;
      e.compositeDef = info.composite;
      for (size_t p = b + 1; p < bindings.size() && bindings[p].isPartOfComposite; ++p) {
        const InputActionMap::BindingInfo& partInfo = map.info(static_cast<int>(p));
        // Masks are tested on each part, not on the composite, so a composite can lose some parts
        // and still work with the rest.
        if (!partInfo.valid || partInfo.partIndex < 0 || !map.PassesMasks(bindings[p])) continue;
        found.clear();
        for (InputDevice* d : devices) partInfo.path.FindControls(*d, found);
        for (InputControl* c : found) e.parts.push_back({partInfo.partIndex, static_cast<int>(p), c});
      }
      if (e.parts.empty()) continue;
      // The output type is needed before any value is computed. OneModifier passes on the type of
      // the control in slot 1, or Float when that slot found none; other kinds count as Vector2.
      InputValueType output = InputValueType::Vector2;
      if (e.compositeDef.kind == InputCompositeDef::Kind::OneModifier) {
        output = InputValueType::Float;
        for (const Part& p : e.parts) {
          if (p.slot == 1) output = p.control->valueType();
        }
      }
      if (!Accepts(output)) continue;
      e.interactions = interactionsFor(info);
      entries_.push_back(std::move(e));
    } else {
      if (!map.PassesMasks(binding)) continue;
      found.clear();
      for (InputDevice* d : devices) info.path.FindControls(*d, found);
      for (InputControl* c : found) {
        // Controls of another value type cannot feed this action (a stick on a button action).
        if (!Accepts(c->valueType())) continue;
        Entry e;
        e.bindingIndex = static_cast<int>(b);
        e.control = c;
        e.interactions = interactionsFor(info);
        entries_.push_back(std::move(e));
      }
    }
  }

  // Carry state across, so a device arriving or leaving does not disturb input on the others.
  int newDriver = -1;
  for (size_t n = 0; n < entries_.size(); ++n) {
    Entry& e = entries_[n];
    bool carried = false;
    for (size_t o = 0; o < old.size(); ++o) {
      const Entry& prev = old[o];
      // Binding index and control together identify an entry. Composites have a null control on
      // both sides, so the binding index alone matches them, even when their part controls have
      // changed.
      if (prev.bindingIndex != e.bindingIndex || prev.control != e.control) continue;
      // Interaction progress is copied only when the counts agree, as the driving interaction is
      // kept by its position in this list.
      if (prev.interactions.size() == e.interactions.size()) e.interactions = prev.interactions;
      e.pendingCheck = prev.pendingCheck;
      if (static_cast<int>(o) == driver_) newDriver = static_cast<int>(n);
      carried = true;
      break;
    }
    // A control gained while enabled is checked like one present at enabling: a stick already held counts.
    if (!carried && enabled_ && initialStateCheck_) {
      e.pendingCheck = true;
      pendingInitialCheck_ = true;
    }
    // Computes the value without reporting it, so a reading that changed across the rebuild
    // becomes the new baseline.
    ComputeEntryValue(e);
  }
  // Bumped before the cancel below, so that Emit compares against the new epoch and does not take
  // this rebuild for a change made by a listener.
  ++epoch_;
  bool wasInProgress = IsInProgress();
  bool lostDriver = driver_ >= 0 && newDriver < 0;
  driver_ = newDriver;
  if (lostDriver) driverInteraction_ = -1;
  if (enabled_ && wasInProgress && lostDriver) {
    Cancel(-1, system() != nullptr ? system()->time() : 0.0);
  }
  // Tested again because a listener of the cancel may have disabled the action.
  if (enabled_) UpdatePressState();
}

// Processors run from the inside out: those of each part, then those of the composite or plain
// binding, then the action's own. The actuation is the magnitude after all of them, so a processor
// that scales a value also shifts when press points are reached.
void InputAction::ComputeEntryValue(Entry& e) const {
  const InputActionMap& map = *map_;
  if (!e.composite) {
    InputValue v = e.control->ReadValue();
    v = InputProcessor::ApplyAll(map.info(e.bindingIndex).processors, v);
    e.value = InputProcessor::ApplyAll(processorList_, v);
    e.actuation = e.value.Magnitude();
    return;
  }
  InputValue parts[InputCompositeDef::kMaxParts];
  bool seen[InputCompositeDef::kMaxParts] = {};
  InputControl* strongest = nullptr;
  // Starts below zero so that a part at rest can still be chosen, which leaves a composite with an
  // active control even when nothing is held.
  float strongestMagnitude = -1.0f;
  for (const Part& p : e.parts) {
    InputValue v = InputProcessor::ApplyAll(map.info(p.bindingIndex).processors, p.control->ReadValue());
    float m = v.Magnitude();
    // When several controls feed one slot the strongest counts: readings of 0.2 and 0.9 give 0.9.
    // The first reading is stored whatever its magnitude, so that the slot holds a value of the
    // control's type; ties keep the earlier one.
    if (!seen[p.slot] || m > parts[p.slot].Magnitude()) parts[p.slot] = v;
    seen[p.slot] = true;
    if (m > strongestMagnitude) {
      strongestMagnitude = m;
      strongest = p.control;
    }
  }
  const InputSystem* s = system();
  const InputSettings defaults;
  InputValue v = e.compositeDef.Evaluate(parts, s != nullptr ? s->settings() : defaults);
  v = InputProcessor::ApplyAll(map.info(e.bindingIndex).processors, v);
  e.value = InputProcessor::ApplyAll(processorList_, v);
  e.actuation = e.value.Magnitude();
  e.activeControl = strongest;
}

void InputAction::RefreshEntries() {
  for (Entry& e : entries_) ComputeEntryValue(e);
}

// ---------------------------------------------------------------------------------------------------------------
// Processing

void InputAction::OnDeviceChanged(const InputDevice& device, double time) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Checked on each pass because a listener called for an earlier entry may have disabled the
    // action.
    if (!enabled_) return;
    Entry& e = entries_[i];
    if (!e.Uses(device)) continue;
    InputValue old = e.value;
    ComputeEntryValue(e);
    // A device event that leaves the processed value alone reports nothing. With two keys on one
    // composite slot, pressing the second while the first is at 1 changes no value and fires no
    // callback.
    if (e.value == old) continue;
    HandleEntryChange(static_cast<int>(i), time);
  }
}

void InputAction::RunInitialCheck(double time) {
  if (!enabled_ || !pendingInitialCheck_) return;
  // Cleared before the callbacks, so a listener that disables and enables the action again can
  // request a new check without losing it here.
  pendingInitialCheck_ = false;
  uint64_t epoch = epoch_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.pendingCheck) continue;
    e.pendingCheck = false;
    ComputeEntryValue(e);
    // A control at rest is no actuation; anything else is handled as if it had just changed, even
    // though its value equals the baseline taken by Enable.
    if (e.value.IsDefault()) continue;
    HandleEntryChange(static_cast<int>(i), time);
    if (epoch != epoch_ || !enabled_) return;
  }
}

// Advances interactions that depend on time passing while the control itself stays still. Needs an
// asset attached to a system, whose settings are read without a null check.
void InputAction::RunTimeouts(double time) {
  if (!enabled_) return;
  const InputSettings& settings = system()->settings();
  uint64_t epoch = epoch_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    for (size_t k = 0; k < entries_[i].interactions.size(); ++k) {
      InputInteractionState& state = entries_[i].interactions[k];
      // A negative deadline means that none is set. A deadline equal to the present time counts as
      // reached.
      if (state.deadline() < 0.0 || time < state.deadline()) continue;
      InputInteractionState::Steps steps = state.Timeout(time, settings);
      ApplySteps(static_cast<int>(i), static_cast<int>(k), steps, time);
      if (epoch != epoch_ || !enabled_) return;
    }
  }
}

void InputAction::HandleEntryChange(int index, double time) {
  // Done before any callback, so a listener asking IsPressed or WasPressedThisFrame already gets
  // the answer for this change.
  UpdatePressState();
  Entry& e = entries_[index];
  if (e.interactions.empty()) {
    ProcessDefault(index, time);
    return;
  }
  const InputSettings& settings = system()->settings();
  uint64_t epoch = epoch_;
  for (size_t k = 0; k < e.interactions.size(); ++k) {
    InputInteractionState::Steps steps =
        entries_[index].interactions[k].Process(entries_[index].actuation, time, settings);
    ApplySteps(index, static_cast<int>(k), steps, time);
    // After a rebuild `e` would refer to a destroyed entry, so the loop must end before its
    // condition reads it again.
    if (epoch != epoch_ || !enabled_) return;
  }
}

// Uses the strongest entry, so releasing one of two held buttons keeps the action pressed. The
// release point lies below the press point to stop flicker: with 0.5 and a threshold of 0.75 it is
// 0.375, so 0.5 presses, 0.4 holds and 0.3 releases.
void InputAction::UpdatePressState() {
  float strongest = 0.0f;
  for (const Entry& e : entries_) strongest = std::max(strongest, e.actuation);
  float pp = PressPoint();
  const InputSystem* s = system();
  float release = pp * (s != nullptr ? s->settings().buttonReleaseThreshold : 0.75f);
  if (!pressed_ && strongest >= pp) {
    pressed_ = true;
    pressedUpdate_ = CurrentUpdate();
  } else if (pressed_ && strongest < release) {
    pressed_ = false;
    releasedUpdate_ = CurrentUpdate();
  }
}

void InputAction::ProcessDefault(int index, double time) {
  // The entry that changed last becomes the driver, even at zero, so value() returns the latest
  // reading. The phase stays Performed afterwards, which is why Disable still sends a cancel.
  if (type_ == InputActionType::PassThrough) {
    driver_ = index;
    Emit(InputActionPhase::Performed, index, time);
    return;
  }
  // Disambiguation: the most actuated control drives the action; a weaker one changing does nothing, and when
  // the driving one weakens, a stronger one takes over.
  Entry& changed = entries_[index];
  if (driver_ < 0) {
    if (changed.actuation <= 0.0f) return;
    driver_ = index;
  } else if (driver_ != index) {
    // An equal actuation does not take over, so the control that came first keeps the action.
    if (changed.actuation <= entries_[driver_].actuation) return;
    driver_ = index;
  } else {
    // The search starts at the present driver and needs a strictly greater actuation to switch. If
    // the driver falls from 0.9 to 0.4 while another entry rests at 0.6, the other takes over and
    // its value is the one reported.
    int best = index;
    for (size_t j = 0; j < entries_.size(); ++j) {
      if (entries_[j].actuation > entries_[best].actuation) best = static_cast<int>(j);
    }
    driver_ = best;
  }
  float a = entries_[driver_].actuation;
  int d = driver_;

  if (type_ == InputActionType::Value) {
    if (a > 0.0f) {
      // The first actuation fires both started and performed; later changes fire performed alone.
      // If a listener of started changed the action, performed is not sent.
      if (phase_ == InputActionPhase::Waiting && !Emit(InputActionPhase::Started, d, time)) return;
      Emit(InputActionPhase::Performed, d, time);
    } else if (IsInProgress()) {
      Cancel(d, time);
    } else {
      driver_ = -1;
    }
    return;
  }

  // With a press point of 0.5 and a release of 0.375, readings of 0.2, 0.6, 0.4, 0.3 and 0 give
  // started, performed, nothing, started again and canceled. A jump from rest to 1 fires started
  // and performed together.
  const float pp = PressPoint();
  const float release = pp * system()->settings().buttonReleaseThreshold;
  switch (phase_) {
    case InputActionPhase::Waiting:
      if (a >= pp) {
        if (Emit(InputActionPhase::Started, d, time)) Emit(InputActionPhase::Performed, d, time);
      } else if (a > 0.0f) {
        Emit(InputActionPhase::Started, d, time);
      } else {
        driver_ = -1;
      }
      break;
    case InputActionPhase::Started:
      if (a >= pp) {
        Emit(InputActionPhase::Performed, d, time);
      } else if (a <= 0.0f) {
        Cancel(d, time);
      }
      break;
    case InputActionPhase::Performed:
      if (a < release) {
        if (a > 0.0f) {
          Emit(InputActionPhase::Started, d, time);
        } else {
          Cancel(d, time);
        }
      }
      break;
    default: break;
  }
}

// Turns an interaction's steps into phase changes. One pair of entry and interaction holds the
// action at a time; another can claim it only while the phase is Waiting.
void InputAction::ApplySteps(int entry, int interaction, const InputInteractionState::Steps& steps, double time) {
  for (int s = 0; s < steps.count; ++s) {
    bool drives = driver_ == entry && driverInteraction_ == interaction;
    if (!drives) {
      // Another binding or interaction holds the action; this one's progress stays internal.
      if (phase_ != InputActionPhase::Waiting) continue;
      // A cancel from an interaction that does not hold the action has nothing to end, so it must
      // not claim an idle one.
      if (steps.step[s] == InputInteractionState::Step::Canceled) continue;
      driver_ = entry;
      driverInteraction_ = interaction;
    }
    switch (steps.step[s]) {
      case InputInteractionState::Step::Started:
        if (!Emit(InputActionPhase::Started, entry, time)) return;
        break;
      case InputInteractionState::Step::Performed:
        // An interaction may perform without a Started step of its own; started is then sent
        // first, so that listeners hear the two in order.
        if (phase_ == InputActionPhase::Waiting && !Emit(InputActionPhase::Started, entry, time)) return;
        if (!Emit(InputActionPhase::Performed, entry, time)) return;
        break;
      case InputInteractionState::Step::PerformedAndWait:
        if (phase_ == InputActionPhase::Waiting && !Emit(InputActionPhase::Started, entry, time)) return;
        if (!Emit(InputActionPhase::Performed, entry, time)) return;
        // The action returns to rest with no canceled callback, since it has completed. Clearing
        // the driver lets another entry or interaction claim it next.
        phase_ = InputActionPhase::Waiting;
        driver_ = -1;
        driverInteraction_ = -1;
        break;
      case InputInteractionState::Step::Canceled:
        if (!Cancel(entry, time)) return;
        break;
    }
  }
}

bool InputAction::Cancel(int entry, double time) {
  bool live = Emit(InputActionPhase::Canceled, entry, time);
  // A listener has changed the action, so setting Waiting and clearing the driver here would
  // overwrite its newer state. During the callbacks themselves the phase reads Canceled.
  if (!live) return false;
  phase_ = InputActionPhase::Waiting;
  driver_ = -1;
  driverInteraction_ = -1;
  return true;
}

bool InputAction::Emit(InputActionPhase phase, int entry, double time) {
  CallbackContext context;
  context.action_ = this;
  context.phase_ = phase;
  context.time_ = time;
  if (phase == InputActionPhase::Started) startTime_ = time;
  context.startTime_ = startTime_;
  // An entry of -1 is passed when the action is disabled or its driving entry is gone; listeners
  // then get the default value and no control.
  if (entry >= 0 && entry < static_cast<int>(entries_.size())) {
    const Entry& e = entries_[entry];
    context.value_ = e.value;
    context.control_ = e.control != nullptr ? e.control : e.activeControl;
    if (driverInteraction_ >= 0 && driverInteraction_ < static_cast<int>(e.interactions.size()))
      context.interaction_ = e.interactions[driverInteraction_].def().kind;
  } else {
    context.value_ = InputValue::Default(expectedValueType_.value_or(InputValueType::Float));
  }
  // Set before the callbacks, so a listener that queries the action sees the new phase and the
  // performed stamp.
  phase_ = phase;
  if (phase == InputActionPhase::Performed) performedUpdate_ = CurrentUpdate();

  uint64_t epoch = epoch_;
  InputActionAsset& asset = map_->asset();
  asset.BeginDispatch();
  switch (phase) {
    case InputActionPhase::Started: started.Invoke(context); break;
    case InputActionPhase::Performed: performed.Invoke(context); break;
    case InputActionPhase::Canceled: canceled.Invoke(context); break;
    default: break;
  }
  asset.EndDispatch();
  // Compared after EndDispatch, so changes made while the dispatch is being closed are noticed as
  // well as those made by the listeners.
  return epoch == epoch_;
}

}  // namespace sky
