// Two-axis composites as "Move" uses them: conflicting keys, the arrow and space parts, normalisation modes and
// hand-over between the keyboard composite and a stick.
#include <gtest/gtest.h>

#include <initializer_list>

#include "InputTestSupport.h"
#include "game/player/NimbrelSkyvane.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;
using testing::PhaseRecorder;

// Holds keys and moves sticks while Move is enabled, then compares the direction it reads and the
// phases it reports. Hold adds keys to those already down, runs one update and returns the value,
// so tests build up conflicts by calling it repeatedly and release keys themselves. The last test
// leaves the game's definition aside and binds a composite of its own to a stick, with a new
// system for each row.
class MoveKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    devices.keyboard();
    controls.Player.Move.Enable();
    devices.Update();
  }
  // Nothing is released here: Hold({A}) followed by Hold({D}) leaves both keys down.
  Vector2 Hold(std::initializer_list<Key> keys) {
    for (Key k : keys) devices.Press(k);
    devices.Update();
    return controls.Player.Move.ReadValue<Vector2>();
  }

  InputSystem system;
  InputTestDevices devices{system};
  NimbrelSkyvane controls{system};
};

TEST_F(MoveKeys, HeldKeysGiveTheNormalisedDirection) {
  // One divided by the square root of two: up and right together give (1, 1), whose length is the
  // square root of two, and normalising divides both axes by it.
  constexpr float d = 0.70710678f;
  struct Case {
    const char* what;
    std::initializer_list<Key> keys;
    Vector2 expected;
  };
  // Opposite parts are subtracted, so A with D gives 1 - 1 = 0 on x and leaves y alone. Several
  // keys on the same part count once: W, Space and the up arrow together still give 1, not 3.
  const Case cases[] = {
      {"w", {Key::W}, {0, 1}},
      {"diagonal is normalised", {Key::W, Key::D}, {d, d}},
      {"left and right cancel on x", {Key::A, Key::D}, {0, 0}},
      {"cancelled x leaves y", {Key::A, Key::D, Key::W}, {0, 1}},
      {"all four cancel", {Key::W, Key::A, Key::S, Key::D}, {0, 0}},
      {"up arrow is up", {Key::UpArrow}, {0, 1}},
      {"space is up too", {Key::Space}, {0, 1}},
      {"two up keys do not add up", {Key::W, Key::Space, Key::UpArrow}, {0, 1}},
      {"left arrow", {Key::LeftArrow}, {-1, 0}},
      {"right arrow with down arrow", {Key::RightArrow, Key::DownArrow}, {d, -d}},
      {"space against s", {Key::Space, Key::S}, {0, 0}},
      {"arrow against letter", {Key::LeftArrow, Key::D}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Near(Hold(c.keys), c.expected));
    // Hold never lets go, so each row has to release its keys. The zero check makes sure nothing
    // carries over into the next row.
    for (Key k : c.keys) devices.Release(k);
    devices.Update();
    EXPECT_TRUE(Near(controls.Player.Move.ReadValue<Vector2>(), {0, 0}));
  }
}

TEST_F(MoveKeys, OpposingKeyCancelsTheActionAndReleasingItRestarts) {
  PhaseRecorder log;
  log.Watch(controls.Player.Move);
  Hold({Key::A});
  EXPECT_EQ(log.Phases(), "started performed");
  // A is still down, so x becomes 1 - 1 = 0. A value of zero cancels the action even though two of
  // its keys are held.
  Hold({Key::D});
  EXPECT_EQ(log.Phases(), "started performed canceled");
  // Waiting rather than Disabled: the action remains enabled and can start again without a call to
  // Enable.
  EXPECT_EQ(controls.Player.Move.phase(), InputActionPhase::Waiting);
  devices.Release(Key::A);
  devices.Update();
  EXPECT_EQ(log.Phases(), "started performed canceled started performed");
  EXPECT_TRUE(Near(controls.Player.Move.ReadValue<Vector2>(), {1, 0}));
}

TEST_F(MoveKeys, StrongerControlDrivesAndWeakerOneTakesOverWithoutACancel) {
  PhaseRecorder log;
  log.Watch(controls.Player.Move);
  devices.Set(devices.gamepad().leftStick(), Vector2{0.3f, 0.0f});
  devices.Update();
  EXPECT_TRUE(Near(controls.Player.Move.ReadValue<Vector2>(), {0.3f, 0}));
  // The composite has length 1 against the stick's 0.3, so it takes over. The change of driver
  // must show up as a change of value, not as a cancel and a new start.
  Hold({Key::W});
  EXPECT_TRUE(Near(controls.Player.Move.ReadValue<Vector2>(), {0, 1}));
  // The weaker stick moving while the keyboard drives changes nothing.
  devices.Set(devices.gamepad().leftStick(), Vector2{0.4f, 0.0f});
  devices.Update();
  EXPECT_TRUE(Near(controls.Player.Move.ReadValue<Vector2>(), {0, 1}));
  devices.Release(Key::W);
  devices.Update();
  // No new stick input arrives after W is released. Reading 0.4 and not 0.3 shows that the stick's
  // latest position counts, although it moved while the keyboard was driving.
  EXPECT_TRUE(Near(controls.Player.Move.ReadValue<Vector2>(), {0.4f, 0}));
  EXPECT_EQ(log.Phases().find("canceled"), std::string::npos);
}

TEST(Composite2DVector, ModesDecideDigitalOrAnalogAndNormalisation) {
  struct Case {
    const char* path;
    Vector2 stick;  // feeds the up and right parts through the stick's halves
    Vector2 expected;
  };
  // With the stick at (0.8, 0.8) the default first turns both parts into 1 and then normalises to
  // 0.707 each. Mode 1 and normalize=false both skip the normalising and give (1, 1). Mode 2 keeps
  // the analog amounts, so (0.3, 0.8) passes unchanged. Dpad is accepted as a composite name too
  // and turns 0.8 into 1.
  const Case cases[] = {
      {"2DVector", {0.8f, 0.8f}, {0.70710678f, 0.70710678f}},
      {"2DVector(mode=1)", {0.8f, 0.8f}, {1, 1}},
      {"2DVector(mode=2)", {0.3f, 0.8f}, {0.3f, 0.8f}},
      {"2DVector(normalize=false)", {0.8f, 0.8f}, {1, 1}},
      {"Dpad", {0.8f, 0.0f}, {1, 0}},
      // Below the press point a digital part counts as released.
      {"2DVector", {0.3f, 0.0f}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new system per row, so neither the stick position nor the bindings of one mode reach the
    // next.
    InputSystem system;
    InputTestDevices devices(system);
    Gamepad& pad = devices.gamepad();
    InputActionAsset asset(system);
    InputActionMap& map = asset.AddActionMap("Test");
    InputAction& move =
        map.AddAction({.name = "Move", .type = InputActionType::Value, .expectedControlType = "Vector2"});
    // Each part reads one half of the stick, so pushing it right by 0.8 actuates only the right
    // part. All four are bound before the action is enabled.
    map.AddCompositeBinding("Move", c.path)
        .With("up", "<Gamepad>/leftStick/up")
        .With("down", "<Gamepad>/leftStick/down")
        .With("left", "<Gamepad>/leftStick/left")
        .With("right", "<Gamepad>/leftStick/right");
    move.Enable();
    devices.Set(pad.leftStick(), c.stick);
    devices.Update();
    EXPECT_TRUE(Near(move.ReadValue<Vector2>(), c.expected));
  }
}

}  // namespace
}  // namespace sky
