/*
 * Switches toggles on and off, fades their check graphic and keeps grouped toggles exclusive.
 * Clicks, submits and set_isOn meet in Toggle::Set, which stores the new state and then tells the
 * group; the group turns the others off through their own Set. Toggles join the group's list while
 * active and leave it on disable, so group rules look only at registered toggles.
 */
#include "platform/ui/Toggle.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/ToggleGroup.h"

namespace sky {

void Toggle::SetToggleGroup(ToggleGroup* g, bool notifyGroup) {
  // registeredIn_ is the group that really lists this toggle, while group_ is the one assigned;
  // they differ while the toggle is inactive. The group may have been destroyed first, hence the
  // IsAlive test.
  if (registeredIn_ && IsAlive(registeredIn_)) registeredIn_->UnregisterToggle(this);
  registeredIn_ = nullptr;
  group_.Reset(g);
  if (g && isActiveAndEnabled()) {
    g->RegisterToggle(this);
    registeredIn_ = g;
  }
  if (notifyGroup && g && isOn_ && isActiveAndEnabled()) g->NotifyToggleOn(this);
}

void Toggle::set_group(ToggleGroup* g) { SetToggleGroup(g, true); }

void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  // Stored before the group is told: when B turns on, A's nested Set(false) finds B on through
  // AnyTogglesOn and may stay off.
  isOn_ = value;
  ToggleGroup* g = group_.Get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // Switching off the only toggle that is on is undone here unless the group allows it.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  // Runs after the group has had its say, so the graphic shows the final state.
  PlayEffect(toggleTransition == ToggleTransition::None);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::InternalToggle() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  set_isOn(!isOn_);
}

void Toggle::PlayEffect(bool instant) {
  if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::OnEnable() {
  Selectable::OnEnable();
  // Joins the assigned group again after OnDisable left it, without turning the other toggles off.
  SetToggleGroup(group_.Get(), false);
  PlayEffect(true);
}

void Toggle::OnDisable() {
  if (registeredIn_ && IsAlive(registeredIn_)) registeredIn_->UnregisterToggle(this);
  registeredIn_ = nullptr;
  Selectable::OnDisable();
}

void Toggle::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("toggleTransition", toggleTransition);
  v("graphic", graphic);
  v("group", group_);
  v("isOn", isOn_);
  v("onValueChanged", onValueChanged);
}

void ToggleGroup::RegisterToggle(Toggle* t) {
  // Ignores repeats and keeps joining order, which decides the toggle that GetFirstActiveToggle
  // returns.
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) { toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end()); }

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  // Copy: listeners may move toggles between groups.
  std::vector<Toggle*> others = toggles_;
  for (Toggle* t : others) {
    // A listener called earlier in this loop may have destroyed a toggle that is still in the
    // copy.
    if (t == toggle || !IsAlive(t)) continue;
    if (sendCallback) t->set_isOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (Toggle* t : toggles_)
    if (t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles_)
    if (t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->isOn()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool old = allowSwitchOff;
  // Without this, the last toggle to go off would switch itself back on in Set.
  allowSwitchOff = true;
  std::vector<Toggle*> all = toggles_;
  for (Toggle* t : all) {
    if (sendCallback) t->set_isOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
    toggles_.front()->set_isOn(true);
    NotifyToggleOn(toggles_.front());
  }
  Toggle* first = GetFirstActiveToggle();
  if (!first) return;
  std::vector<Toggle*> on = ActiveToggles();
  // With A off and B and C on, B stays on and C goes off. The loop walks a copy because listeners
  // may change the list.
  for (Toggle* t : on)
    if (t != first) t->set_isOn(false);
}

}  // namespace sky
