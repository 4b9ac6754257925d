// The settings panel's controls list: one row per remappable control with the key or stick it reads now.
// Clicking a row's button listens for the next key (or gamepad button, or a stick pushed) and binds it;
// Escape stops listening and leaves the control as it was. Reset puts every control back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace skyvane {

class NimbrelSkyvane;

class ControlsRemapUI : public sky::Behaviour {
 public:
  // The row copied for each control (hidden itself): a text that names it and a button whose text shows it.
  sky::Ref<sky::GameObject> rowTemplate;
  sky::Ref<sky::Button> resetButton;
  float rowSpacing = 52.0f;
  float columnGap = 20.0f;

  // Starts listening for the control of row `index`.
  void Listen(int index);
  void ResetAll();
  // The row listening now, or -1.
  int listening() const { return listening_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void Fields(sky::FieldVisitor& v) override;

  ControlsRemapUI();
  ~ControlsRemapUI() override;

 private:
  struct Row {
    sky::Ref<sky::Text> key;
  };
  void Refresh();
  // The path of the control the player just pressed for a slot of this device, or empty.
  std::string Pressed(bool gamepad) const;

  // A copy of the controls of its own: what is saved here is laid over the run's copy when the run starts.
  std::unique_ptr<NimbrelSkyvane> controls_;
  std::vector<Row> rows_;
  int listening_ = -1;
  // The click that started listening must not be taken as the new control.
  int64_t listenFrame_ = -1;
};

}  // namespace skyvane
