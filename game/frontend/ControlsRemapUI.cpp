/*
 * Builds one row per entry of ControlBindings::Slots() and runs a small state machine on
 * listening_, the index of the row waiting for input. Awake has to create controls_ before Start
 * draws the rows, since Refresh reads the bindings from it. A click calls Listen, then Update
 * polls the devices each frame until Pressed gives a path that suits the slot, and passes it to
 * Remap. Rows and slots share their index.
 */
#include "game/frontend/ControlsRemapUI.h"

#include "game/player/ControlBindings.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/input/Gamepad.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/RectTransform.h"

namespace skyvane {

// Defined here, where NimbrelSkyvane is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
ControlsRemapUI::ControlsRemapUI() = default;
ControlsRemapUI::~ControlsRemapUI() = default;

void ControlsRemapUI::Fields(sky::FieldVisitor& v) {
  v("rowTemplate", rowTemplate);
  v("resetButton", resetButton);
  v("rowSpacing", rowSpacing);
  v("columnGap", columnGap);
}

void ControlsRemapUI::Awake() {
  controls_ = std::make_unique<NimbrelSkyvane>();
  ControlBindings::ApplySaved(*controls_);
}

void ControlsRemapUI::Start() {
  sky::GameObject* tmpl = rowTemplate.Get();
  if (!tmpl) {
    sky::Log::Warning("ControlsRemapUI: no row template; the controls cannot be remapped here");
    return;
  }
  tmpl->SetActive(false);
  const auto& slots = ControlBindings::Slots();
  const sky::RectTransform* tmplRect = sky::RectTransform::Of(tmpl->transform());
  int placed[2] = {0, 0};
  for (size_t i = 0; i < slots.size(); ++i) {
    sky::GameObject* row = sky::Instantiate(tmpl, tmpl->transform()->parent());
    row->set_name(slots[i].label);
    // Keyboard controls down the left column, the gamepad's down the right.
    const int column = slots[i].device == ControlBindings::Device::Gamepad ? 1 : 0;
    if (auto* rect = sky::RectTransform::Of(row->transform()); rect && tmplRect) {
      // Each column counts its own rows. With the default gap of 20 and spacing of 52 and a
      // template 300 wide, the third gamepad row lands 320 to the right of the template and 104
      // below it.
      sky::Vector2 at = tmplRect->anchoredPosition();
      at.x += (tmplRect->sizeDelta().x + columnGap) * static_cast<float>(column);
      at.y -= rowSpacing * static_cast<float>(placed[column]++);
      rect->set_anchoredPosition(at);
    }
    row->SetActive(true);
    Row r;
    // The text on the button shows the control; the other names it.
    for (sky::Text* text : row->GetComponentsInChildren<sky::Text>(true)) {
      if (text->gameObject()->GetComponentInParent<sky::Button>()) r.key = text;
      else text->set_text(slots[i].label);
    }
    for (sky::Button* button : row->GetComponentsInChildren<sky::Button>(true)) {
      const int index = static_cast<int>(i);
      // The click goes through a Ref, so a press after this component is gone does nothing.
      sky::Ref<ControlsRemapUI> self(this);
      button->onClick.AddListener([self, index] {
        if (ControlsRemapUI* ui = self.Get()) ui->Listen(index);
      });
    }
    rows_.push_back(r);
  }
  if (sky::Button* reset = resetButton.Get()) reset->onClick.AddListener(this, &ControlsRemapUI::ResetAll);
  Refresh();
}

void ControlsRemapUI::Refresh() {
  const auto& slots = ControlBindings::Slots();
  for (size_t i = 0; i < rows_.size() && i < slots.size(); ++i) {
    if (sky::Text* key = rows_[i].key.Get())
      key->set_text(static_cast<int>(i) == listening_ ? "Press…" : ControlBindings::Describe(*controls_, slots[i]));
  }
}

void ControlsRemapUI::Listen(int index) {
  if (index < 0 || index >= static_cast<int>(ControlBindings::Slots().size())) return;
  listening_ = index;
  listenFrame_ = sky::Time::frameCount();
  Refresh();
}

void ControlsRemapUI::ResetAll() {
  // Listening ends before Refresh, or the row would go on showing the prompt in place of its
  // restored control.
  listening_ = -1;
  ControlBindings::ResetAll(*controls_);
  Refresh();
}

void ControlsRemapUI::OnDisable() {
  // Closing the panel drops a pending wait, so the first key after it reopens is not taken as a
  // binding.
  if (listening_ < 0) return;
  listening_ = -1;
  Refresh();
}

std::string ControlsRemapUI::Pressed(bool gamepad) const {
  for (sky::InputDevice* device : sky::InputSystem::Main().devices()) {
    if (!gamepad) {
      auto* keyboard = dynamic_cast<sky::Keyboard*>(device);
      if (!keyboard) continue;
      for (int k = 0; k < static_cast<int>(sky::Key::Count); ++k) {
        const sky::Key key = static_cast<sky::Key>(k);
        // When two keys go down in the same frame, the one with the lower key number wins.
        if (keyboard->key(key).wasPressedThisFrame()) return std::string("<Keyboard>/") + sky::KeyControlName(key);
      }
      continue;
    }
    auto* pad = dynamic_cast<sky::Gamepad*>(device);
    if (!pad) continue;
    // A stick or the d-pad pushed well over chooses the steering; any button the take-off.
    for (sky::InputControl* stick : {&pad->leftStick(), &pad->rightStick(), &pad->dpad()}) {
      // Sticks are tested before buttons, and by how far they are held, not by a fresh push: 0.7
      // is taken, 0.5 is not.
      if (stick->magnitude() > 0.6f) return "<Gamepad>/" + stick->name();
    }
    for (sky::InputControl* control : pad->allControls()) {
      // Controls nested inside another one are passed over, so a part of a larger control is not
      // bound by itself.
      if (control->isButton() && control->parent() == nullptr && control->wasPressedThisFrame())
        return "<Gamepad>/" + control->name();
    }
  }
  return {};
}

void ControlsRemapUI::Update() {
  if (listening_ < 0 || sky::Time::frameCount() == listenFrame_) return;
  // Escape is looked for before any other key and for gamepad slots too, so it can never be bound
  // itself.
  for (sky::InputDevice* device : sky::InputSystem::Main().devices()) {
    if (auto* keyboard = dynamic_cast<sky::Keyboard*>(device); keyboard && keyboard->key(sky::Key::Escape).wasPressedThisFrame()) {
      listening_ = -1;
      Refresh();
      return;
    }
  }
  const ControlBindings::Slot& slot = ControlBindings::Slots()[listening_];
  const bool gamepad = slot.device == ControlBindings::Device::Gamepad;
  std::string path = Pressed(gamepad);
  if (path.empty()) return;
  // A stick chooses the steering only; a button only the take-off.
  const bool stick = path.find("Stick") != std::string::npos || path.ends_with("/dpad");
  // A mismatch returns with listening_ unchanged, so the wait goes on. The slot's label decides
  // here: a path ending in "/dpad" is accepted only if the label starts with "Steer", so rewording
  // a label can change what its row takes.
  if (gamepad && stick != (std::string_view(slot.label).find("Steer") == 0)) return;
  ControlBindings::Remap(*controls_, slot, path);
  listening_ = -1;
  Refresh();
}

}  // namespace skyvane
