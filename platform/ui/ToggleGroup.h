// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace sky {

class Toggle;

class ToggleGroup : public Behaviour {
 public:
  bool allowSwitchOff = false;

  // Turns every other toggle of the group off (telling their listeners when `sendCallback`).
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  bool AnyTogglesOn() const;
  // The toggles that are on, in the order they joined.
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  // Turns the first toggle on when none is and switching off is not allowed; keeps only the first if several are.
  void EnsureValidState();

  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }
  void Fields(FieldVisitor& v) override { v("allowSwitchOff", allowSwitchOff); }

 protected:
  friend struct ComponentAccess;
  ToggleGroup() = default;

 private:
  std::vector<Toggle*> toggles_;
};

}  // namespace sky
