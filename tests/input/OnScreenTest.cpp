// On-screen stick and button feeds driving the game's actions the way the touch screen setup wires them: the
// stick into "<Gamepad>/leftStick" (Move) and the fire button into "<Keyboard>/f" (Shoot).
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "platform/core/Log.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/input/OnScreenButtonFeed.h"
#include "platform/input/OnScreenStickFeed.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;
using testing::PhaseRecorder;

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    c.Player.Enable();
    clock.Update();
  }
  InputSystem system;
  InputTestDevices clock{system};  // adds no device: only runs the updates
  NimbrelSkyvane c{system};
};

TEST_F(OnScreen, StickDragMovesThePlayerWithinItsRange) {
  OnScreenStickFeed stick(system);
  stick.SetMovementRange(100);
  stick.Enable();
  ASSERT_NE(stick.output().control(), nullptr);
  EXPECT_EQ(stick.output().control()->path(), "/OnScreenGamepad/leftStick");

  stick.OnPointerDown({500, 200});
  EXPECT_TRUE(Near(stick.OnDrag({550, 200}), {50, 0}));
  clock.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0.5f, 0}));
  // Past the range the knob stops at the rim and the value at full deflection.
  EXPECT_TRUE(Near(stick.OnDrag({500, -100}), {0, -100}));
  clock.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, -1}));
  stick.OnPointerUp();
  clock.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 0}));
  EXPECT_EQ(c.Player.Move.phase(), InputActionPhase::Waiting);
}

TEST_F(OnScreen, FireButtonShootsThroughTheKeyboardBinding) {
  PhaseRecorder log;
  log.Watch(c.Player.Shoot);
  OnScreenButtonFeed fire(system);
  ASSERT_TRUE(fire.output().SetControlPath("<Keyboard>/f"));
  fire.Enable();
  fire.OnPointerDown();
  clock.Update();
  EXPECT_EQ(log.Phases(), "started performed");
  fire.OnPointerUp();
  clock.Update();
  EXPECT_EQ(log.Phases(), "started performed canceled");
}

TEST_F(OnScreen, FeedsOfOneLayoutShareADeviceThatGoesWithTheLastOne) {
  OnScreenStickFeed stick(system);
  OnScreenButtonFeed jump(system);
  ASSERT_TRUE(jump.output().SetControlPath("<Gamepad>/rightTrigger"));
  stick.Enable();
  jump.Enable();
  EXPECT_EQ(&stick.output().control()->device(), &jump.output().control()->device());
  EXPECT_EQ(system.devices().size(), 1u);
  EXPECT_TRUE(system.IsVirtualDevice(stick.output().control()->device()));

  stick.OnPointerDown({0, 0});
  stick.OnDrag({0, 50});
  clock.Update();
  ASSERT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 1}));
  stick.Disable();  // the stick returns to rest even though the device stays for the button
  clock.Update();
  EXPECT_TRUE(Near(c.Player.Move.ReadValue<Vector2>(), {0, 0}));
  EXPECT_EQ(system.devices().size(), 1u);
  jump.Disable();
  EXPECT_TRUE(system.devices().empty());
}

TEST_F(OnScreen, PathsThatCannotBeFedAreRefused) {
  OnScreenButtonFeed feed(system);
  LogCapture capture;
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"<Pointer>/press", "must start with a concrete device layout"},
      {"<Gamepad>/leftStick/up", "names no control that can be set"},
      {"<Gamepad>/wings", "names no control that can be set"},
      {"<Gamepad/a", "bad control path"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_FALSE(feed.output().SetControlPath(k.path));
    EXPECT_TRUE(capture.Contains(k.message));
  }
  feed.Enable();  // no path set: nothing to feed, and it says so
  EXPECT_TRUE(capture.Contains("On-screen control: enabled without a control path"));
  feed.OnPointerDown();
  EXPECT_TRUE(system.devices().empty());
}

}  // namespace
}  // namespace sky
