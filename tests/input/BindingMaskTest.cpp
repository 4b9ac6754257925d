// Binding masks and groups, device restrictions and control schemes on the game's definition.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "game/player/NimbrelSkyvane.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;
using testing::PhaseRecorder;

// Narrows the bindings of an enabled Player map by mask or device list and finds out by probing
// which inputs still drive its actions. Working applies one input per probe, runs an update and
// collects the names of the probes whose action triggered, so a test compares one short string per
// setting. Masks and lists are changed while the actions stay enabled, and the effect is read from
// the same controls object. The control scheme test needs no updates: it only matches lists of
// devices against a scheme's requirements.
class Masks : public ::testing::Test {
 protected:
  void SetUp() override {
    // All five devices are requested before the map is enabled, so a probe that stays silent later
    // does so because of the mask and not for want of a device.
    d.keyboard(), d.mouse(), d.gamepad(), d.touchscreen(), d.joystick();
    c.Player.Enable();
    d.Update();
  }
  // Which of the Player map's inputs still work: one probe per binding group.
  std::string Working() {
    // The on step drives a control, the off step brings it back to rest, and action is the one
    // expected to trigger in between.
    struct Probe {
      const char* name;
      std::function<void()> on, off;
      InputAction* action;
    };
    // Move is probed three times, since the probes tell devices apart and not actions. The mouse
    // has nothing to undo because its step is a relative movement. The order here is also the
    // order of names in the result, whatever the order of groups in a mask.
    const Probe probes[] = {
        {"keys", [&] { d.Press(Key::W); }, [&] { d.Release(Key::W); }, &c.Player.Move},
        {"pad", [&] { d.Set(d.gamepad().leftStick(), Vector2{0, 1}); },
         [&] { d.Set(d.gamepad().leftStick(), Vector2{}); }, &c.Player.Move},
        {"stick", [&] { d.Set(d.joystick().stick(), Vector2{0, 1}); },
         [&] { d.Set(d.joystick().stick(), Vector2{}); }, &c.Player.Move},
        {"mouse", [&] { d.MoveMouseBy({4, 0}); }, [] {}, &c.Player.Look},
        {"touch", [&] { d.BeginTouch(1, {5, 5}), d.MoveTouch(1, {9, 5}); }, [&] { d.EndTouch(1, {9, 5}); },
         &c.Player.Look},
        {"shoot", [&] { d.Press(Key::F); }, [&] { d.Release(Key::F); }, &c.Player.Shoot},
    };
    std::string out;
    for (const Probe& p : probes) {
      p.on();
      d.Update();
      // triggered() covers only the latest update, so it has to be read before the off step runs
      // further ones.
      if (p.action->triggered()) out += std::string(out.empty() ? "" : " ") + p.name;
      p.off();
      d.Update();
      // A further frame for the controls to come to rest, so that one probe does not leak into the
      // next.
      d.Update();
    }
    return out;
  }
  InputSystem system;
  InputTestDevices d{system};
  NimbrelSkyvane c{system};
};

TEST_F(Masks, GroupMaskKeepsOnlyThatSchemesBindings) {
  struct Case {
    std::optional<InputBinding> mask;
    const char* working;
  };
  // The rows run on the same controls, and each mask replaces the one before it. The last row
  // repeats the first to show that lifting a mask brings every binding back, including Shoot,
  // which has no group.
  const Case cases[] = {
      {std::nullopt, "keys pad stick mouse touch shoot"},
      {InputBinding::MaskByGroup("Gamepad"), "pad"},
      // The pointer delta is one binding in two groups, so it serves mouse and touch alike; Shoot has no group
      // and does not pass a group mask.
      {InputBinding::MaskByGroup("Keyboard&Mouse"), "keys mouse touch"},
      {InputBinding::MaskByGroup("touch"), "mouse touch"},  // groups compare without case
      {InputBinding::MaskByGroups({"Gamepad", "Joystick"}), "pad stick"},
      {InputBinding::MaskByGroup("XR"), ""},
      {std::nullopt, "keys pad stick mouse touch shoot"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mask ? k.mask->groups : "no mask");
    c.SetBindingMask(k.mask);
    EXPECT_EQ(Working(), k.working);
  }
}

// The asset mask lets through pad, keys and pointer, the map mask only the pad, so just the pad is
// left. Without the map mask the asset mask still shuts out the joystick, and touch works because
// it shares the mouse's pointer binding.
TEST_F(Masks, MapMaskAndAssetMaskMustBothPass) {
  c.SetBindingMask(InputBinding::MaskByGroups({"Gamepad", "Keyboard&Mouse"}));
  c.Player.Get().SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
  EXPECT_EQ(Working(), "pad");
  c.Player.Get().SetBindingMask(std::nullopt);
  EXPECT_EQ(Working(), "keys pad mouse touch");
}

TEST_F(Masks, MaskingOutTheDrivingBindingCancelsTheAction) {
  PhaseRecorder log;
  log.Watch(c.Player.Move);
  d.Press(Key::W);
  d.Update();
  c.SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
  // The cancel is expected from SetBindingMask itself, without an update. W stays held from here
  // on and must not compete with the stick.
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 0}));
  d.Set(d.gamepad().leftStick(), Vector2{1, 0});
  d.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {1, 0}));
}

TEST_F(Masks, DeviceListLimitsBindingsToThoseDevices) {
  Gamepad& second = d.Add<Gamepad>();
  // A list restricts the controls to its devices, whereas nullopt means no restriction. An empty
  // list is therefore not the same as none.
  c.SetDevices(std::vector<InputDevice*>{&second});
  // This stick is never released. It is what Move picks up at the end, once the restriction is
  // lifted.
  d.Set(d.gamepad().leftStick(), Vector2{1, 0});
  d.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 0})) << "the first pad is not this player's";
  d.Set(second.leftStick(), Vector2{0, -1});
  d.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, -1}));
  d.Remove(second);
  // Has to be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(c.devices().has_value());
  EXPECT_TRUE(c.devices()->empty()) << "a removed device leaves the list";
  c.SetDevices(std::nullopt);
  d.Update();  // Move checks the state of controls it gains, as on enabling
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {1, 0})) << "every device again, the first pad included";
}

TEST(ControlSchemes, PickDevicesNeedsEveryRequiredDevice) {
  InputSystem system;
  InputTestDevices d(system);
  NimbrelSkyvane c(system);
  Keyboard& kb = d.keyboard();
  Mouse& mouse = d.mouse();
  Gamepad& pad = d.gamepad();
  Touchscreen& touch = d.touchscreen();
  struct Case {
    const InputControlScheme* scheme;
    std::vector<InputDevice*> available;
    bool ok;
    std::vector<InputDevice*> picked;
  };
  // Picked devices come in the order of the scheme's requirements, not of the list on offer: pad,
  // mouse, keyboard yields keyboard, mouse. A failed match still returns what it found, as with
  // the keyboard alone in the second row.
  const Case cases[] = {
      {&c.KeyboardMouseScheme(), {&pad, &mouse, &kb}, true, {&kb, &mouse}},
      {&c.KeyboardMouseScheme(), {&kb}, false, {&kb}},
      {&c.GamepadScheme(), {&kb, &pad}, true, {&pad}},
      {&c.TouchScheme(), {&touch}, true, {&touch}},
      {&c.JoystickScheme(), {&kb, &mouse, &pad, &touch}, false, {}},
      {&c.XRScheme(), {}, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scheme->name);
    InputControlScheme::MatchResult r = k.scheme->PickDevicesFrom(k.available);
    EXPECT_EQ(r.isSuccessful, k.ok);
    EXPECT_EQ(r.devices, k.picked);
  }
  EXPECT_TRUE(c.KeyboardMouseScheme().SupportsDevice(mouse));
  EXPECT_FALSE(c.GamepadScheme().SupportsDevice(mouse));

  // Optional and alternative requirements.
  InputControlScheme either{"Either", "Either", {{"<Gamepad>"}, {"<Joystick>", false, true}, {"<Mouse>", true, false}}};
  // The pad and the joystick are alternatives and the mouse is optional. A pad alone is enough, a
  // joystick can stand in for it, but a mouse alone fails because an optional device does not
  // satisfy the required pair.
  EXPECT_TRUE(either.PickDevicesFrom({&pad}).isSuccessful);
  EXPECT_TRUE(either.PickDevicesFrom({&d.joystick(), &mouse}).isSuccessful);
  EXPECT_FALSE(either.PickDevicesFrom({&mouse}).isSuccessful);
}

}  // namespace
}  // namespace sky
