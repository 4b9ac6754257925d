// Interactions over time: hold (with a real duration and with the definition's smallest-float duration on
// "Shoot"), taps on the touchscreen feeding "Jump", the tap interaction, and the press interaction with the
// one-modifier drag of "UI/Mouse".
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "game/player/NimbrelSkyvane.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;
using testing::PhaseRecorder;

// Feeds key, touch and mouse input to actions and compares the phases they report, in order, with
// an expected string. The pattern is to enable and watch an action, run one update to settle it,
// then queue input and update with a chosen time step. PhaseRecorder keeps adding to its list, so
// each expected string holds the whole history since the start or the last Clear. This fixture
// serves the keyboard interactions; the later tests use the game's own action definitions.
class Interactions : public ::testing::Test {
 protected:
  InputAction& KeyAction(const char* interactions, Key key = Key::Space) {
    InputActionMap& map = asset.AddActionMap("Test");
    InputAction& a = map.AddAction({.name = "Act", .type = InputActionType::Button, .interactions = interactions});
    map.AddBinding(std::string("<Keyboard>/") + KeyControlName(key), "Act");
    a.Enable();
    log.Watch(a);
    // One update with no input, so that the test's first press is a change from a settled released
    // state.
    devices.Update();
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) devices.Update(0.05);
  }

  // Declared first because devices and asset are built on it, and members are destroyed in reverse
  // order, so it outlives both.
  InputSystem system;
  InputTestDevices devices{system};
  InputActionAsset asset{system};
  PhaseRecorder log;
};

TEST_F(Interactions, HoldStartsOnPressAndPerformsOnceTheDurationHasPassed) {
  InputAction& hold = KeyAction("Hold(duration=0.5)");
  devices.Press(Key::Space);
  devices.Update(0.05);
  // Read after the update that delivered the press, so the later check measures the hold from that
  // frame's time.
  double pressedAt = devices.time();
  EXPECT_EQ(log.Phases(), "started");
  Frames(8);  // 0.4 s held
  EXPECT_EQ(log.Phases(), "started");
  // 11 frames of 0.05 s make 0.55 s, a frame beyond the limit, so rounding in the summed time
  // cannot decide the result.
  Frames(3);  // past 0.5 s
  EXPECT_EQ(log.Phases(), "started performed");
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_GE(log.events[1].time - pressedAt, 0.5);
  Frames(10);  // stays performed, no repeats
  EXPECT_EQ(log.Phases(), "started performed");
  EXPECT_EQ(hold.phase(), InputActionPhase::Performed);
  devices.Release(Key::Space);
  devices.Update();
  EXPECT_EQ(log.Phases(), "started performed canceled");
}

TEST_F(Interactions, HoldReleasedEarlyCancelsWithoutPerforming) {
  KeyAction("Hold(duration=0.5)");
  devices.Press(Key::Space);
  devices.Update(0.05);
  Frames(4);
  devices.Release(Key::Space);
  devices.Update(0.05);
  // Runs a full second past the release, well beyond the original 0.5 s, to show that the
  // cancelled hold's timer no longer fires.
  Frames(20);
  EXPECT_EQ(log.Phases(), "started canceled");
}

TEST_F(Interactions, HoldWithTheDefaultDurationWaitsForTheSettingsHoldTime) {
  system.settings().defaultHoldTime = 0.2f;
  KeyAction("Hold");
  devices.Press(Key::Space);
  devices.Update(0.05);
  // 3 frames give 0.15 s, under the 0.2 s setting; the next 2 bring it to 0.25 s.
  Frames(3);  // 0.15 s
  EXPECT_EQ(log.Phases(), "started");
  Frames(2);
  EXPECT_EQ(log.Phases(), "started performed");
}

TEST_F(Interactions, TapPerformsOnAQuickReleaseAndCancelsWhenHeldTooLong) {
  KeyAction("Tap(duration=0.2)");
  devices.Press(Key::Space);
  devices.Update(0.05);
  devices.Release(Key::Space);
  devices.Update(0.05);
  // A tap performs on the release itself, here 0.05 s after the press, and reports no cancel
  // afterwards.
  EXPECT_EQ(log.Phases(), "started performed");
  log.Clear();
  devices.Press(Key::Space);
  devices.Update(0.05);
  // 5 frames make 0.25 s, past the 0.2 s limit.
  Frames(5);  // the timeout cancels while the key is still down
  EXPECT_EQ(log.Phases(), "started canceled");
  // The tap has already been cancelled, so the late release must add neither a performed nor a
  // second cancel.
  devices.Release(Key::Space);
  devices.Update(0.05);
  EXPECT_EQ(log.Phases(), "started canceled");
}

TEST_F(Interactions, PressAndReleaseInOneFrameStillPerforms) {
  // The release waits for the next update, so the press is there for a whole frame.
  InputAction& press = KeyAction("Press");
  devices.Press(Key::Space);
  devices.Release(Key::Space);
  devices.Update();
  EXPECT_EQ(log.Phases(), "started performed");
  EXPECT_TRUE(press.WasPressedThisFrame());
  EXPECT_TRUE(press.IsPressed());
  // Nothing new is queued here; this update delivers the release held back from the previous one.
  devices.Update();
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_TRUE(press.WasReleasedThisFrame());
  EXPECT_FALSE(press.IsPressed());
}

TEST(ShootHold, SmallestFloatDurationPerformsOnThePressItself) {
  InputSystem system;
  InputTestDevices devices(system);
  NimbrelSkyvane controls(system);
  PhaseRecorder log;
  log.Watch(controls.Player.Shoot);
  devices.keyboard();
  controls.Player.Shoot.Enable();
  devices.Update();

  devices.Press(Key::F);
  devices.Update();
  // Both phases arrive in the update that delivers the press, because the duration is too small to
  // need a later frame.
  EXPECT_EQ(log.Phases(), "started performed");
  EXPECT_TRUE(controls.Player.Shoot.triggered());
  EXPECT_FLOAT_EQ(controls.Player.Shoot.ReadValue<float>(), 1.0f);
  // The action keeps its performed state while the key is down, but triggered() holds just for the
  // frame in which it performed.
  for (int i = 0; i < 30; ++i) devices.Update();
  EXPECT_EQ(log.Phases(), "started performed") << "a held key shoots once";
  EXPECT_FALSE(controls.Player.Shoot.triggered());
  devices.Release(Key::F);
  devices.Update();
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_FLOAT_EQ(controls.Player.Shoot.ReadValue<float>(), 0.0f);
}

class TouchJump : public ::testing::Test {
 protected:
  // The screen is added and the action enabled before the settling update, so each test starts
  // with no finger down and an empty log.
  void SetUp() override {
    devices.touchscreen();
    log.Watch(controls.Player.Jump);
    controls.Player.Jump.Enable();
    devices.Update();
  }
  InputSystem system;
  InputTestDevices devices{system};
  NimbrelSkyvane controls{system};
  PhaseRecorder log;
};

TEST_F(TouchJump, QuickStillTouchIsATapThatJumpsForOneFrame) {
  devices.BeginTouch(1, {200, 300});
  devices.Update(0.05);
  EXPECT_EQ(log.Phases(), "") << "a touch is not a tap until it lifts";
  // The finger drifts by a few pixels and lifts after about 0.1 s, which still counts as a still,
  // quick touch.
  devices.MoveTouch(1, {202, 301});
  devices.Update(0.05);
  devices.EndTouch(1, {203, 301});
  devices.Update(0.05);
  EXPECT_EQ(log.Phases(), "started performed");
  EXPECT_TRUE(controls.Player.Jump.triggered());
  EXPECT_EQ(devices.touchscreen().primaryTouch().tapCount->ReadValue<int>(), 1);
  devices.Update(0.05);  // the tap pulse lasts one update
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_FLOAT_EQ(controls.Player.Jump.ReadValue<float>(), 0.0f);
}

TEST_F(TouchJump, LongOrTravellingTouchesAreNoTaps) {
  struct Case {
    const char* what;
    int heldFrames;  // 0.05 s each
    Vector2 end;
  };
  // Each row breaks one limit alone: the first stays in place for 6 x 0.05 = 0.3 s, the second
  // lifts after one frame but 20 px away.
  const Case cases[] = {{"held 0.3 s", 6, {200, 300}}, {"moved 20 px", 1, {220, 300}}};
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    devices.BeginTouch(id, {200, 300});
    for (int i = 0; i < c.heldFrames; ++i) devices.Update(0.05);
    devices.EndTouch(id++, c.end);
    devices.Update(0.05);
    // A tap would perform in the first update after the lift and cancel in the second, so two
    // updates cover the whole pulse.
    devices.Update(0.05);
    EXPECT_EQ(log.Phases(), "");
  }
}

TEST(MouseDrag, PerformsEachFrameWithThatFramesDeltaWhileTheButtonIsHeld) {
  InputSystem system;
  InputTestDevices devices(system);
  NimbrelSkyvane controls(system);
  InputAction& mouse = controls.UI.Mouse;
  PhaseRecorder log;
  log.Watch(mouse);
  devices.MoveMouseTo({100, 100});
  controls.UI.Enable();
  // Uses up the jump to the starting position while no button is held, so it does not count
  // towards a drag.
  devices.Update();

  devices.MoveMouseBy({12, 3});  // no button: the modifier is missing
  devices.Update();
  EXPECT_EQ(log.Phases("Mouse"), "");

  devices.Press(devices.mouse().leftButton());
  // The button goes down in a frame without motion, so the delta recorded next comes from the
  // following move alone.
  devices.Update();
  devices.MoveMouseBy({12, 3});
  devices.Update();
  // Has to be an ASSERT, since the next lines read the last recorded event.
  ASSERT_EQ(log.Phases("Mouse"), "started performed");
  Vector2 delta;
  ASSERT_TRUE(log.events.back().value.TryGet(delta));
  EXPECT_TRUE(Near(delta, {12, 3}));
  // The delta returns to rest at the start of every frame, so each frame of motion is a fresh press.
  devices.MoveMouseBy({5, 0});
  devices.Update();
  // One update adds three phases: the delta's return to zero cancels the old drag, then (5, 0)
  // starts and performs a new one.
  EXPECT_EQ(log.Phases("Mouse"), "started performed canceled started performed");
  ASSERT_TRUE(log.events.back().value.TryGet(delta));
  EXPECT_TRUE(Near(delta, {5, 0}));
  devices.Update();  // no motion
  EXPECT_EQ(log.Phases("Mouse"), "started performed canceled started performed canceled");
  // The release is queued ahead of the motion, so the modifier is already gone when the 30 px
  // arrive and no phase is added.
  devices.Release(devices.mouse().leftButton());
  devices.MoveMouseBy({30, 0});
  devices.Update();
  EXPECT_EQ(log.Phases("Mouse"), "started performed canceled started performed canceled");
}

}  // namespace
}  // namespace sky
