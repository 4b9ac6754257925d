// A toggle: a switch that flips on click or submit, shows its check graphic while on (fading it in and out), and
// tells its onValueChanged listeners the new state. In a toggle group, turning one on turns the others off.
#pragma once

#include <cstdint>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace sky {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  enum class ToggleTransition : int32_t { None = 0, Fade = 1 };
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  Ref<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void set_isOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  ToggleGroup* group() const { return group_.Get(); }
  void set_group(ToggleGroup* g);

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 protected:
  friend struct ComponentAccess;
  Toggle() = default;

 private:
  void Set(bool value, bool notify);
  void InternalToggle();
  void PlayEffect(bool instant);
  void SetToggleGroup(ToggleGroup* g, bool notifyGroup);

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
  ToggleGroup* registeredIn_ = nullptr;
};

}  // namespace sky
