// Control paths and the devices behind them: which controls a path names, the text formats of definitions,
// per-frame deltas, the touchscreen's primary touch and single-touch mode, and queueing guards.
#include <gtest/gtest.h>

#include <limits>

#include "InputTestSupport.h"
#include "platform/core/Log.h"
#include "platform/input/InputControlPath.h"
#include "platform/input/InputInteraction.h"
#include "platform/input/InputProcessor.h"

namespace sky {
namespace {

using testing::Near;

// Turns control paths, definition strings and queued device input into controls and values, and
// compares them with expected results. The path test runs through this helper, which parses one
// path, tries it on each device in list order and returns the full paths of the controls found. A
// path that fails to parse fails the test but does not stop the helper. The device tests queue
// input through InputTestDevices, call Update and then read the controls back. No input system is
// shared between tests, so device order and held state never carry over.
std::vector<std::string> Resolve(InputSystem& system, std::string_view text) {
  InputControlPath path;
  std::string error;
  EXPECT_TRUE(InputControlPath::Parse(text, path, error)) << error;
  std::vector<InputControl*> found;
  for (InputDevice* d : system.devices()) path.FindControls(*d, found);
  std::vector<std::string> out;
  for (InputControl* c : found) out.push_back(c->path());
  return out;
}

TEST(ControlPaths, NameTheControlsOfEveryMatchingDevice) {
  InputSystem system;
  InputTestDevices d(system);
  // These calls are made for their side effect of adding the devices. Their order matters, because
  // results come back in device order: `<Pointer>/delta` expects mouse, pen, then touchscreen.
  d.keyboard(), d.mouse(), d.pen(), d.touchscreen(), d.gamepad(), d.joystick();
  XRController& left = d.Add<XRController>("LeftController");
  // `{LeftHand}` matches this usage, not the device name. No device carries RightHand, so that row
  // expects an empty list.
  left.AddUsage("LeftHand");
  using V = std::vector<std::string>;
  struct Case {
    const char* path;
    V expected;
  };
  // Names match without regard to case, `a` is another name for buttonSouth, and `<Pointer>` also
  // matches the layouts built on it. The last two rows must still parse: a path that names only a
  // device, or nothing at all, is valid but yields no controls.
  const Case cases[] = {
      {"<Keyboard>/w", {"/Keyboard/w"}},
      {"<keyboard>/W", {"/Keyboard/w"}},
      {"<Gamepad>/a", {"/Gamepad/buttonSouth"}},
      {"<Gamepad>/leftStick/up", {"/Gamepad/leftStick/up"}},
      {"<Pointer>/delta", {"/Mouse/delta", "/Pen/delta", "/Touchscreen/delta"}},
      {"*/{Submit}", {"/Keyboard/enter", "/Keyboard/numpadEnter", "/Gamepad/buttonSouth"}},
      {"<Joystick>/{Hatswitch}", {"/Joystick/hat"}},
      {"<Touchscreen>/touch*/press",
       {"/Touchscreen/touch0/press", "/Touchscreen/touch1/press", "/Touchscreen/touch2/press",
        "/Touchscreen/touch3/press", "/Touchscreen/touch4/press", "/Touchscreen/touch5/press",
        "/Touchscreen/touch6/press", "/Touchscreen/touch7/press", "/Touchscreen/touch8/press",
        "/Touchscreen/touch9/press"}},
      {"<XRController>{LeftHand}/{Primary2DAxis}", {"/LeftController/primary2DAxis"}},
      {"<XRController>{RightHand}/trigger", {}},
      {"/Gamepad/leftStick", {"/Gamepad/leftStick"}},
      {"<Gamepad>/<Stick>", {"/Gamepad/leftStick", "/Gamepad/rightStick"}},
      {"<Gamepad>/#(Fire)rightTrigger", {"/Gamepad/rightTrigger"}},
      {"<Keyboard>", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Resolve(system, c.path), c.expected);
  }
}

TEST(ControlPaths, MalformedPathsAreRefusedWithAReason) {
  // The rows cover unclosed brackets, an empty component or layout name, a stray bracket, two
  // layouts on one component, and `#` without its parenthesised text. `<Keyboard>/` is refused
  // although `<Keyboard>` alone is valid.
  for (const char* bad : {"<Keyboard", "<Keyboard>/", "<Gamepad>/{Submit", "<>/a", "<Gamepad>//a", "a>b", "<A><B>/x",
                          "<Gamepad>/#Fire"}) {
    SCOPED_TRACE(bad);
    InputControlPath path;
    // Declared inside the loop so that a message left by an earlier row cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(InputControlPath::Parse(bad, path, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(DefinitionText, InteractionsAndProcessorsParseTheirParameters) {
  std::vector<InputInteractionDef> interactions;
  std::string error;
  // The commas inside Press(...) separate parameters, not interactions, so the list has three
  // entries. Spaces around an entry and a lower-case name are accepted.
  ASSERT_TRUE(InputInteractionDef::ParseList("Hold(duration=1.401298E-45), tap ,Press(behavior=2,pressPoint=0.7)",
                                              interactions, error))
      << error;
  ASSERT_EQ(interactions.size(), 3u);
  EXPECT_EQ(interactions[0].kind, InputInteractionKind::Hold);
  // Compared exactly, because a tolerance would also accept a value flushed to zero.
  EXPECT_EQ(interactions[0].duration, std::numeric_limits<float>::denorm_min()) << "the smallest float survives";
  EXPECT_EQ(interactions[1].kind, InputInteractionKind::Tap);
  EXPECT_LT(interactions[1].duration, 0.0f) << "no duration: the settings decide";
  EXPECT_EQ(interactions[2].behavior, 2);
  EXPECT_FLOAT_EQ(interactions[2].pressPoint, 0.7f);
  // A negative duration stands for "not given" above, so an explicit -1 has to be refused.
  // Behavior 2 is accepted and 3 is not.
  for (const char* bad : {"Hold(", "Hold(duration)", "Press(behavior=3)", "Hold(duration=-1)", "Hold,", "Hold)"}) {
    EXPECT_FALSE(InputInteractionDef::ParseList(bad, interactions, error)) << bad;
  }

  struct Case {
    const char* processors;
    InputValue in;
    InputValue out;
  };
  // Processors run from left to right: 0.9 is clamped to 0.5 and then doubled to 1.0, while the
  // reverse order would end at 0.5. Normalize gives (0 + 1) / (1 + 1) = 0.5. The stick deadzone
  // rescales the length between its limits: (0.5 - 0.2) / (0.8 - 0.2) = 0.5.
  const Case cases[] = {
      {"invert", InputValue::Of(0.5f), InputValue::Of(-0.5f)},
      {"invertVector2(invertX=false)", InputValue::Of(Vector2{1, 2}), InputValue::Of(Vector2{1, -2})},
      {"scaleVector2(x=2,y=3)", InputValue::Of(Vector2{1, 1}), InputValue::Of(Vector2{2, 3})},
      {"clamp(min=-0.5,max=0.5), scale(factor=2)", InputValue::Of(0.9f), InputValue::Of(1.0f)},
      {"normalize(min=-1,max=1)", InputValue::Of(0.0f), InputValue::Of(0.5f)},
      {"axisDeadzone", InputValue::Of(-0.1f), InputValue::Of(-0.0f)},
      {"stickDeadzone(min=0.2,max=0.8)", InputValue::Of(Vector2{0, 0.5f}), InputValue::Of(Vector2{0, 0.5f})},
      {"stickDeadzone", InputValue::Of(Vector2{0.95f, 0}), InputValue::Of(Vector2{1, 0})},
      {"invert", InputValue::Of(Vector2{1, 1}), InputValue::Of(Vector2{1, 1})},  // wrong type passes unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    std::vector<InputProcessor> list;
    ASSERT_TRUE(InputProcessor::ParseList(c.processors, list, error)) << error;
    InputValue got = InputProcessor::ApplyAll(list, c.in);
    // All four components are compared, so a processor that disturbs one its value type does not
    // use is caught too.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got.v[i], c.out.v[i], 1e-5f);
  }
}

TEST(Devices, DeltasAddUpWithinAFrameAndReturnToZeroAtTheNext) {
  InputSystem system;
  InputTestDevices d(system);
  Mouse& mouse = d.mouse();
  // The mouse starts at the origin, so the two moves add (10, 10) and (3, 4) to a delta of (13,
  // 14), while the position keeps just the last value.
  d.MoveMouseTo({10, 10});
  d.MoveMouseTo({13, 14});
  d.Scroll({0, 1});
  d.Scroll({0, 1});
  d.Update();
  EXPECT_TRUE(Near(mouse.position().ReadValue<Vector2>(), {13, 14}));
  EXPECT_TRUE(Near(mouse.delta().ReadValue<Vector2>(), {13, 14}));
  EXPECT_TRUE(Near(mouse.scroll().ReadValue<Vector2>(), {0, 2}));
  // An update with nothing queued clears delta and scroll but leaves the position alone.
  d.Update();
  EXPECT_TRUE(Near(mouse.position().ReadValue<Vector2>(), {13, 14}));
  EXPECT_TRUE(Near(mouse.delta().ReadValue<Vector2>(), {0, 0}));
  EXPECT_TRUE(Near(mouse.scroll().ReadValue<Vector2>(), {0, 0}));
}

TEST(Devices, DpadDiagonalsHaveLengthOneAndItsButtonsReadSeparately) {
  InputSystem system;
  InputTestDevices d(system);
  Gamepad& pad = d.gamepad();
  // The raw (1, 1) has length 1.414, so the vector reads 0.7071 on each axis. The x child still
  // reads the raw 1.0.
  d.Set(pad.dpad(), Vector2{1, 1});
  d.Update();
  EXPECT_TRUE(Near(pad.dpad().ReadValue<Vector2>(), {0.70710678f, 0.70710678f}));
  EXPECT_TRUE(pad.dpad().FindChild("up")->isPressed());
  EXPECT_FALSE(pad.dpad().FindChild("down")->isPressed());
  EXPECT_FLOAT_EQ(pad.dpad().FindChild("x")->ReadValue<float>(), 1.0f);
}

TEST(Touchscreen, PrimaryTouchIsTheFirstFingerUntilItLifts) {
  InputSystem system;
  InputTestDevices d(system);
  Touchscreen& screen = d.touchscreen();
  const Touchscreen::Touch& primary = screen.primaryTouch();
  d.BeginTouch(11, {100, 100});
  d.Update();
  d.BeginTouch(12, {300, 300});
  // Finger 11 moves from x 100 to 110, so the screen's delta is (10, 0). The second finger, far
  // away at (300, 300), must not affect it.
  d.MoveTouch(11, {110, 100});
  d.Update();
  EXPECT_EQ(screen.activeTouchCount(), 2);
  EXPECT_EQ(primary.touchId->ReadValue<int>(), 11);
  EXPECT_TRUE(Near(screen.position().ReadValue<Vector2>(), {110, 100}));
  EXPECT_TRUE(Near(screen.delta().ReadValue<Vector2>(), {10, 0}));
  EXPECT_EQ(screen.touch(1).touchId->ReadValue<int>(), 12);
  d.EndTouch(11, {110, 100});
  d.MoveTouch(12, {320, 300});
  d.Update();
  EXPECT_FALSE(screen.press().isPressed()) << "the second finger does not become primary";
  EXPECT_EQ(primary.phase->ReadValue<int>(), static_cast<int>(TouchPhase::Ended));
  // Ended stays readable for one update, then the primary slot goes back to None.
  d.Update();
  EXPECT_EQ(primary.phase->ReadValue<int>(), static_cast<int>(TouchPhase::None));
  // Both events land in one update and are queued in this order, so the screen is already empty
  // when finger 13 comes down.
  d.EndTouch(12, {320, 300});
  d.BeginTouch(13, {50, 60});
  d.Update();
  EXPECT_EQ(primary.touchId->ReadValue<int>(), 13) << "a finger on an empty screen is primary";
  EXPECT_TRUE(screen.press().wasPressedThisFrame());
}

TEST(Touchscreen, SingleTouchModeIgnoresFurtherFingers) {
  InputSystem system;
  system.settings().multiTouchEnabled = false;
  InputTestDevices d(system);
  Touchscreen& screen = d.touchscreen();
  d.BeginTouch(1, {10, 10});
  d.BeginTouch(2, {90, 90});
  // A move from an ignored finger must not bring it in as a new touch.
  d.MoveTouch(2, {95, 90});
  d.Update();
  EXPECT_EQ(screen.activeTouchCount(), 1);
  d.EndTouch(1, {10, 10});
  // Lifting a finger that was never counted must not push the count below zero.
  d.EndTouch(2, {95, 90});
  d.Update();
  EXPECT_EQ(screen.activeTouchCount(), 0);
}

TEST(Devices, QueueingRefusesValuesAControlCannotTake) {
  InputSystem system;
  InputTestDevices d(system);
  Gamepad& pad = d.gamepad();
  // Has to exist before the refused calls, since their log messages are what it is searched for.
  LogCapture capture;
  EXPECT_FALSE(system.QueueValue(*pad.leftStick().FindChild("up"), 1.0f));
  EXPECT_TRUE(capture.Contains("Input: control '/Gamepad/leftStick/up' is derived from other controls"));
  EXPECT_FALSE(system.QueueValue(pad.leftStick(), 1.0f));
  EXPECT_TRUE(capture.Contains("Input: control '/Gamepad/leftStick' takes a Vector2, not a float"));
  InputSystem other;
  // The control belongs to a device of the first system, so a different system refuses it even
  // though the value type fits.
  EXPECT_FALSE(other.QueueValue(pad.buttonSouth(), 1.0f));
  EXPECT_FALSE(d.Set("<Wheel>/rim", 1.0f));
  EXPECT_TRUE(capture.Contains("InputTestDevices: no device has a control at '<Wheel>/rim'"));
  // No update has run since the refusals, so an empty queue shows that none of them left an event
  // behind.
  EXPECT_EQ(system.queuedEventCount(), 0u);
  // Pointer can be matched in a path, as above, but no device can be created from it.
  EXPECT_EQ(system.AddDevice("Pointer", ""), nullptr);
  EXPECT_TRUE(capture.Contains("Input: cannot create a device of layout 'Pointer' (it is abstract)"));
}

}  // namespace
}  // namespace sky
