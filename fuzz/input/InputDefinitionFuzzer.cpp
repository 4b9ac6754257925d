// Feeds arbitrary bytes to the definition loader; whatever loads is enabled on every kind of device and driven
// through a few frames of input, a binding mask and a disable, reading every action as each value type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputTestDevices.h"

namespace {

// Reads each action as four value types whatever its definition declares, so mismatched reads run
// too. The results are dropped.
void ReadAll(sky::InputActionAsset& asset) {
  for (sky::InputActionMap* map : asset.actionMaps()) {
    for (sky::InputAction* a : map->actions()) {
      (void)a->ReadValue<float>();
      (void)a->ReadValue<sky::Vector2>();
      (void)a->ReadValue<sky::Vector3>();
      (void)a->ReadValue<sky::Quaternion>();
      (void)a->IsPressed();
      (void)a->triggered();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sky;
  // The comma expression silences the console and yields true; being a static's initialiser, it
  // runs on the first input and not again.
  static const bool quiet = (Log::SetConsole(false), true);
  (void)quiet;
  InputSystem system;
  InputTestDevices d(system);
  // Done before the asset is enabled, so its bindings meet all these devices, including the pen,
  // joystick and XR controller, which the frames below never drive.
  d.keyboard(), d.mouse(), d.pen(), d.touchscreen(), d.gamepad(), d.joystick(), d.xrController();
  auto asset = InputActionAsset::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", system);
  if (asset == nullptr) return 0;
  for (InputActionMap* map : asset->actionMaps()) {
    for (InputAction* a : map->actions()) {
      a->performed.Add([](const InputAction::CallbackContext& c) { (void)c.ReadValue<Vector2>(); });
    }
  }
  asset->Enable();
  d.Update();
  // Even frames press and odd frames release. By frame 5 the stick has moved from (0, 0) to (1.0,
  // -0.5) and the trigger from 0 to 1.0.
  for (int frame = 0; frame < 6; ++frame) {
    if (frame % 2 == 0) d.Press(Key::W), d.Press(Key::F), d.Press(d.mouse().leftButton());
    else d.Release(Key::W), d.Release(Key::F), d.Release(d.mouse().leftButton());
    d.Set(d.gamepad().leftStick(), Vector2{0.2f * frame, -0.1f * frame});
    d.Set(d.gamepad().rightTrigger(), 0.2f * frame);
    d.MoveMouseBy({1.0f + frame, 2.0f});
    // The touch is held across frame 2, between its begin and its end.
    if (frame == 1) d.BeginTouch(1, {10, 10});
    if (frame == 3) d.EndTouch(1, {11, 10});
    d.Update(0.1);
    ReadAll(*asset);
    // Set after frame 4 has been read, so frame 5 alone runs masked, and it releases keys that
    // were pressed before the mask.
    if (frame == 4) asset->SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
  }
  if (!asset->controlSchemes().empty()) (void)asset->controlSchemes().front().PickDevicesFrom(system.devices());
  asset->Disable();
  ReadAll(*asset);
  return 0;
}
