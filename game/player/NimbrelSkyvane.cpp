/*
 * Wraps a built-in input definition so that its actions are reached as members and its callbacks
 * are registered by interface. Each wrapper clones a shared parsed template into the given input
 * system; PlayerActions and UIActions then look up their maps and actions in that clone and keep
 * references to them. A map or action that is not found is logged and added empty, so those
 * references have something to bind to. CallbackRegistry connects a target's methods to the action
 * events and keeps the ids needed to disconnect them.
 */
#include "game/player/NimbrelSkyvane.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace skyvane {

namespace {
constexpr std::string_view kSource = "NimbrelSkyvane.inputactions (built in)";
}

// Connects one target to N actions. A null target or one already registered is refused with
// nothing changed, so no target gets the same event twice through this registry.
template <class Interface, int N>
bool NimbrelSkyvane::CallbackRegistry<Interface, N>::Add(Interface* target, const Binding (&bindings)[N]) {
  if (target == nullptr) return false;
  if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.target == target; })) return false;
  Entry entry{};
  entry.target = target;
  for (int i = 0; i < N; ++i) {
    sky::InputAction* action = bindings[i].action;
    auto handler = bindings[i].handler;
    // The call holds the raw target pointer, so a target has to be removed before it is destroyed.
    // The same handler serves all three events below and must tell the phase from its context.
    auto call = [target, handler](const CallbackContext& context) { (target->*handler)(context); };
    entry.actions[i] = action;
    // Slots 0, 1 and 2 stand for started, performed and canceled; Remove reads them back in that
    // order.
    entry.ids[i][0] = action->started.Add(call);
    entry.ids[i][1] = action->performed.Add(call);
    entry.ids[i][2] = action->canceled.Add(call);
  }
  entries_.push_back(entry);
  return true;
}

// Takes off exactly the handlers Add stored for this target, leaving other targets on the same
// actions connected. An unknown target, null included, returns false.
template <class Interface, int N>
bool NimbrelSkyvane::CallbackRegistry<Interface, N>::Remove(Interface* target) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.target == target; });
  if (it == entries_.end()) return false;
  for (int i = 0; i < N; ++i) {
    it->actions[i]->started.Remove(it->ids[i][0]);
    it->actions[i]->performed.Remove(it->ids[i][1]);
    it->actions[i]->canceled.Remove(it->ids[i][2]);
  }
  entries_.erase(it);
  return true;
}

// Returns a copy of the list, which lets SetCallbacks remove entries while it walks the result.
template <class Interface, int N>
std::vector<Interface*> NimbrelSkyvane::CallbackRegistry<Interface, N>::targets() const {
  std::vector<Interface*> out;
  for (const Entry& e : entries_) out.push_back(e.target);
  return out;
}

// The template bodies are in this source file, so both uses are instantiated here. The numbers
// must match the pairs listed in the AddCallbacks methods: with a larger number the unlisted
// bindings would hold null actions, which Add dereferences.
template class NimbrelSkyvane::CallbackRegistry<NimbrelSkyvane::IPlayerActions, 5>;
template class NimbrelSkyvane::CallbackRegistry<NimbrelSkyvane::IUIActions, 11>;

namespace {
// Parsed once per process: every component that owns a wrapper (the controls manager, each rotating prop) copies
// it, which is far cheaper than reading the JSON again. The template lives in a system of its own with no devices.
const sky::InputActionAsset* Template() {
  // Declared before the asset that is parsed into it, so it is built first and destroyed last.
  static sky::InputSystem detached;
  static const std::unique_ptr<sky::InputActionAsset> parsed =
      sky::InputActionAsset::FromJson(NimbrelSkyvane::DefinitionJson(), kSource, detached);
  return parsed.get();
}
}  // namespace

// Player and UI search asset_ while they are being built, so the class has to declare asset_ ahead
// of them: members are initialised in declaration order, whatever this list says.
NimbrelSkyvane::NimbrelSkyvane(sky::InputSystem& system)
    : asset_([&] {
        if (const sky::InputActionAsset* source = Template()) return source->Clone(system);
        sky::Log::Error("NimbrelSkyvane: the built-in definition did not load; its actions are unbound");
        // An empty asset keeps construction going; the lookups that follow then add each map and
        // action they miss.
        return std::make_unique<sky::InputActionAsset>(system, "Nimbrel Skyvane");
      }()),
      Player(*this),
      UI(*this) {}

// Passing null removes every registered target and adds none, since the registry refuses null.
NimbrelSkyvane::~NimbrelSkyvane() {
  Player.SetCallbacks(nullptr);
  UI.SetCallbacks(nullptr);
}

// Returns a reference, so a missing map is created rather than reported to the caller as null.
sky::InputActionMap& NimbrelSkyvane::RequireMap(std::string_view name) {
  if (sky::InputActionMap* map = asset_->FindActionMap(name)) return *map;
  sky::Log::Error(fmt::format("NimbrelSkyvane: map '{}' is missing from the definition", name));
  return asset_->AddActionMap(name);
}

// `type` is used only when the action has to be created; an action found in the definition keeps
// its own.
sky::InputAction& NimbrelSkyvane::Require(sky::InputActionMap& map, std::string_view action, sky::InputActionType type) {
  if (sky::InputAction* a = map.FindAction(action)) return *a;
  sky::Log::Error(fmt::format("NimbrelSkyvane: action '{}/{}' is missing from the definition", map.name(), action));
  return map.AddAction({.name = std::string(action), .type = type});
}

const sky::InputControlScheme& NimbrelSkyvane::Scheme(std::string_view name) const {
  if (const sky::InputControlScheme* scheme = asset_->FindControlScheme(name)) return *scheme;
  // Static, so the returned reference stays valid after the call; all failed lookups share this
  // one object.
  static const sky::InputControlScheme missing;
  sky::Log::Error(fmt::format("NimbrelSkyvane: control scheme '{}' is missing from the definition", name));
  return missing;
}

// The references point into the wrapper's own asset, so they are valid only as long as that
// wrapper lives.
NimbrelSkyvane::PlayerActions::PlayerActions(NimbrelSkyvane& o)
    : Move(o.Require(o.RequireMap("Player"), "Move", sky::InputActionType::Value)),
      Look(o.Require(o.RequireMap("Player"), "Look", sky::InputActionType::Value)),
      Jump(o.Require(o.RequireMap("Player"), "Jump", sky::InputActionType::Value)),
      Shoot(o.Require(o.RequireMap("Player"), "Shoot", sky::InputActionType::Button)),
      Punch(o.Require(o.RequireMap("Player"), "Punch", sky::InputActionType::Button)),
      map_(&o.RequireMap("Player")) {}

void NimbrelSkyvane::PlayerActions::AddCallbacks(IPlayerActions* instance) {
  using I = IPlayerActions;
  callbacks_.Add(instance, {{&Move, &I::OnMove},
                            {&Look, &I::OnLook},
                            {&Jump, &I::OnJump},
                            {&Shoot, &I::OnShoot},
                            {&Punch, &I::OnPunch}});
}

void NimbrelSkyvane::PlayerActions::RemoveCallbacks(IPlayerActions* instance) { callbacks_.Remove(instance); }

// Replaces all registered targets with this one, where AddCallbacks leaves the others in place.
void NimbrelSkyvane::PlayerActions::SetCallbacks(IPlayerActions* instance) {
  for (IPlayerActions* registered : callbacks_.targets()) callbacks_.Remove(registered);
  AddCallbacks(instance);
}

// As with the player actions, the types listed here matter only for actions the definition lacks.
NimbrelSkyvane::UIActions::UIActions(NimbrelSkyvane& o)
    : Navigate(o.Require(o.RequireMap("UI"), "Navigate", sky::InputActionType::PassThrough)),
      Submit(o.Require(o.RequireMap("UI"), "Submit", sky::InputActionType::Button)),
      Cancel(o.Require(o.RequireMap("UI"), "Cancel", sky::InputActionType::Button)),
      Point(o.Require(o.RequireMap("UI"), "Point", sky::InputActionType::PassThrough)),
      Click(o.Require(o.RequireMap("UI"), "Click", sky::InputActionType::PassThrough)),
      ScrollWheel(o.Require(o.RequireMap("UI"), "ScrollWheel", sky::InputActionType::PassThrough)),
      MiddleClick(o.Require(o.RequireMap("UI"), "MiddleClick", sky::InputActionType::PassThrough)),
      RightClick(o.Require(o.RequireMap("UI"), "RightClick", sky::InputActionType::PassThrough)),
      TrackedDevicePosition(o.Require(o.RequireMap("UI"), "TrackedDevicePosition", sky::InputActionType::PassThrough)),
      TrackedDeviceOrientation(
          o.Require(o.RequireMap("UI"), "TrackedDeviceOrientation", sky::InputActionType::PassThrough)),
      Mouse(o.Require(o.RequireMap("UI"), "Mouse", sky::InputActionType::Button)),
      map_(&o.RequireMap("UI")) {}

void NimbrelSkyvane::UIActions::AddCallbacks(IUIActions* instance) {
  using I = IUIActions;
  // Each pair ties an action to its own method, so the order is free, but the list must hold all
  // 11.
  callbacks_.Add(instance, {{&Navigate, &I::OnNavigate},
                            {&Submit, &I::OnSubmit},
                            {&Cancel, &I::OnCancel},
                            {&Point, &I::OnPoint},
                            {&Click, &I::OnClick},
                            {&ScrollWheel, &I::OnScrollWheel},
                            {&MiddleClick, &I::OnMiddleClick},
                            {&RightClick, &I::OnRightClick},
                            {&TrackedDevicePosition, &I::OnTrackedDevicePosition},
                            {&TrackedDeviceOrientation, &I::OnTrackedDeviceOrientation},
                            {&Mouse, &I::OnMouse}});
}

void NimbrelSkyvane::UIActions::RemoveCallbacks(IUIActions* instance) { callbacks_.Remove(instance); }

void NimbrelSkyvane::UIActions::SetCallbacks(IUIActions* instance) {
  // The old targets go first, so setting one that is already registered connects it anew instead
  // of being refused as a duplicate.
  for (IUIActions* registered : callbacks_.targets()) callbacks_.Remove(registered);
  AddCallbacks(instance);
}

}  // namespace skyvane
