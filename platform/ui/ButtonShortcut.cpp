/*
 * Presses buttons from bound keys and pads. Enabled shortcuts sit in a per-engine list; at frame
 * start the system gathers those whose button can take a press and whose control went down, ranks
 * them by their canvas's place in the draw order and submits the button of the top one. Bindings
 * are parsed at the first check, and the parsed paths are kept from then on.
 */
#include "platform/ui/ButtonShortcut.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Core.h"
#include "platform/core/EngineLocal.h"
#include "platform/input/InputControl.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputSystem.h"
#include "platform/input/InputUpdateSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventData.h"
#include "platform/ui/UiSystem.h"

namespace sky {


namespace {
EngineLocal<std::vector<ButtonShortcut*>> g_enabled;
std::vector<ButtonShortcut*>& Enabled() { return g_enabled.Get(); }

// A canvas that does not draw on its own takes its root's place in the draw order. The result is
// -1 without a canvas, or when the owner is not in that order.
int DrawRank(const Component* c) {
  Canvas* canvas = c->gameObject()->GetComponentInParent<Canvas>();
  if (!canvas) return -1;
  Canvas* owner = canvas->drawsOnItsOwn() ? canvas : canvas->rootCanvas();
  const auto& order = UiSystem::Get().drawOrder();
  auto it = std::find(order.begin(), order.end(), owner);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}
}  // namespace

const std::vector<ButtonShortcut*>& ButtonShortcut::all() { return Enabled(); }

void ButtonShortcut::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("bindings", bindings);
}

void ButtonShortcut::OnEnable() {
  Enabled().push_back(this);
  InputUpdateSystem::EnsureFor(InputSystem::Main());
  Engine::Current().GetOrAddSystem<ButtonShortcutSystem>();
}

void ButtonShortcut::OnDisable() { std::erase(Enabled(), this); }

Button* ButtonShortcut::PressableButton() const {
  Button* button = gameObject()->GetComponent<Button>();
  if (!button || !button->isActiveAndEnabled() || !button->IsInteractable()) return nullptr;
  return button;
}

// The flag is set even when a path fails to parse, so a bad binding is reported once and not on
// every frame.
void ButtonShortcut::ParseBindings() {
  parsed_ = true;
  paths_.clear();
  for (const std::string& text : bindings) {
    InputControlPath path;
    std::string error;
    if (InputControlPath::Parse(text, path, error)) {
      paths_.push_back(std::move(path));
    } else {
      Log::Warning(fmt::format("ButtonShortcut on '{}': '{}' is not a control path ({}); it is left out",
                               gameObject()->name(), text, error));
    }
  }
}

bool ButtonShortcut::WasTriggeredThisFrame() {
  if (!parsed_) ParseBindings();
  InputSystem& input = InputSystem::Main();
  for (const InputControlPath& path : paths_) {
    for (InputDevice* device : input.devices()) {
      if (input.IsVirtualDevice(*device)) continue;
      // A member serves as the scratch list, so its storage is reused from device to device and
      // frame to frame.
      found_.clear();
      path.FindControls(*device, found_);
      for (const InputControl* control : found_)
        if (control->wasPressedThisFrame()) return true;
    }
  }
  return false;
}

void ButtonShortcutSystem::OnFrameStart() {
  // Gathered first: a click may switch panels, and with them the list of shortcuts.
  pressed_.clear();
  for (ButtonShortcut* shortcut : Enabled())
    if (shortcut->PressableButton() && shortcut->WasTriggeredThisFrame()) pressed_.push_back(shortcut);
  ButtonShortcut* best = nullptr;
  // One below the lowest rank, so a shortcut that ranks -1 can still win when nothing better was
  // pressed. The strict comparison lets the earlier enabled one win a tie: of ranks -1, 3 and 3
  // the second is taken.
  int bestRank = -2;
  for (ButtonShortcut* shortcut : pressed_) {
    const int rank = DrawRank(shortcut);
    if (rank > bestRank) {
      best = shortcut;
      bestRank = rank;
    }
  }
  if (!best) return;
  // Pressed as a keyboard submit would: the click, and the pressed look for a moment.
  if (Button* button = best->PressableButton()) {
    BaseEventData data;
    button->OnSubmit(data);
  }
}

}  // namespace sky
