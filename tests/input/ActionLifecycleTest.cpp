// Enabling and disabling (per action, per map, whole definition), initial-state checks, action types, "this
// frame" queries, callbacks that change the action under them, and devices coming and going.
#include <gtest/gtest.h>

#include <stdexcept>

#include "InputTestSupport.h"
#include "platform/core/Log.h"
#include "game/player/NimbrelSkyvane.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;
using testing::PhaseRecorder;

// Feeds simulated key, stick and trigger input to an input system and checks what the actions
// report back. The fixture builds the device helper and the game's controls on one shared system,
// and a recorder collects the phases of Move and Shoot in the order they arrive. A test enables
// what it needs, sets input, then calls Update, because device input reaches the actions only
// there; Disable and device removal are checked straight after the call instead. The action type
// test builds a small asset of its own.
class Lifecycle : public ::testing::Test {
 protected:
  // The devices are requested before any action is enabled. Only Move and Shoot are recorded, so
  // Phases() without a name mixes those two, and a test that enables both has to ask by name.
  void SetUp() override {
    devices.keyboard();
    devices.gamepad();
    log.Watch(controls.Player.Move);
    log.Watch(controls.Player.Shoot);
  }
  // Declaration order matters: devices and controls are constructed from system, and members are
  // destroyed in reverse, so system outlives both.
  InputSystem system;
  InputTestDevices devices{system};
  NimbrelSkyvane controls{system};
  PhaseRecorder log;
};

TEST_F(Lifecycle, DisablingAHeldActionCancelsItAndItReadsZero) {
  InputAction& move = controls.Player.Move;
  move.Enable();
  devices.Press(Key::W);
  devices.Update();
  ASSERT_TRUE(Near(move.ReadValue<Vector2>(), {0, 1}));
  // No Update follows before the checks, so the cancel and the zero value have to come from
  // Disable itself, while W is still down.
  move.Disable();
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_EQ(move.phase(), InputActionPhase::Disabled);
  EXPECT_TRUE(Near(move.ReadValue<Vector2>(), {0, 0}));
  EXPECT_FALSE(move.IsPressed());
  // Input while disabled is not reported.
  devices.Press(Key::D);
  // W and D are both held during this update, yet the recorded phases must not grow.
  devices.Update();
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_TRUE(Near(move.ReadValue<Vector2>(), {0, 0}));
}

TEST_F(Lifecycle, InitialStateCheckPicksUpWhatIsAlreadyHeldOnlyWhereWanted) {
  // Move wants the check, Shoot does not: both keys are down before either action is enabled.
  devices.Press(Key::W);
  devices.Press(Key::F);
  devices.Update();
  // Both presses were consumed by the update above, so no change is left to report. Only the
  // initial-state check can start Move now.
  controls.Player.Move.Enable();
  controls.Player.Shoot.Enable();
  EXPECT_EQ(log.Phases(), "") << "the check runs in the next input update, not inside Enable";
  devices.Update();
  EXPECT_EQ(log.Phases("Move"), "started performed");
  // F is still down, but without the check a held key does not count. Shoot needs a release and a
  // new press.
  EXPECT_EQ(log.Phases("Shoot"), "");
  devices.Release(Key::F);
  devices.Press(Key::F);
  devices.Update();
  // Let go and pressed again between two frames: the new press lands in the next update, so that the
  // release is seen first.
  devices.Update();
  EXPECT_EQ(log.Phases("Shoot"), "started performed");
}

TEST_F(Lifecycle, MapsAndTheWholeDefinitionSwitchTogether) {
  controls.Player.Enable();
  EXPECT_TRUE(controls.Player.enabled());
  EXPECT_FALSE(controls.UI.enabled());
  for (InputAction* a : controls.Player.Get().actions()) EXPECT_TRUE(a->enabled()) << a->name();
  // Player is already enabled here, so this call enables it a second time. The single start
  // expected of Move at the end shows that this does not double its reports.
  controls.Enable();
  EXPECT_TRUE(controls.UI.Navigate.enabled());
  devices.Press(Key::W);
  devices.Update();
  EXPECT_TRUE(controls.UI.Navigate.triggered()) << "the same key feeds both maps";
  controls.Disable();
  EXPECT_FALSE(controls.enabled());
  EXPECT_EQ(controls.UI.Navigate.phase(), InputActionPhase::Disabled);
  EXPECT_EQ(log.Phases("Move"), "started performed canceled");
}

// The rows form one sequence, since what a row adds depends on the trigger value before it. A
// value action performs on every change and cancels at zero. The button starts at 0.3, performs
// once at 0.6, stays silent at 0.7 and 0.4, falls back to started at 0.2 and cancels at 0.
// Pass-through only ever performs, even for the return to zero.
TEST(ActionTypes, EachTypeReportsAnAnalogTriggerItsOwnWay) {
  // One trigger drives three actions; each row is a trigger value and the phases it adds per action type.
  InputSystem system;
  InputTestDevices devices(system);
  Gamepad& pad = devices.gamepad();
  InputActionAsset asset(system);
  InputActionMap& map = asset.AddActionMap("Test");
  PhaseRecorder log;
  for (auto [name, type] : {std::pair{"value", InputActionType::Value}, std::pair{"button", InputActionType::Button},
                            std::pair{"pass", InputActionType::PassThrough}}) {
    InputAction& a = map.AddAction({.name = name, .type = type, .expectedControlType = "Axis"});
    map.AddBinding("<Gamepad>/rightTrigger", name);
    log.Watch(a);
  }
  map.Enable();
  // Lets the update that follows enabling pass with the trigger at rest, before the first row is
  // measured.
  devices.Update();
  struct Step {
    float trigger;
    const char* value;
    const char* button;
    const char* pass;
  };
  const Step steps[] = {
      {0.3f, "started performed", "started", "performed"},
      {0.6f, "performed", "performed", "performed"},
      {0.7f, "performed", "", "performed"},
      {0.4f, "performed", "", "performed"},  // above the release point (0.375): still pressed
      {0.2f, "performed", "started", "performed"},
      {0.0f, "canceled", "canceled", "performed"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.trigger);
    // Drops the phases of earlier rows, so each row lists only what its own value adds.
    log.Clear();
    devices.Set(pad.rightTrigger(), s.trigger);
    devices.Update();
    EXPECT_EQ(log.Phases("value"), s.value);
    EXPECT_EQ(log.Phases("button"), s.button);
    EXPECT_EQ(log.Phases("pass"), s.pass);
  }
}

TEST_F(Lifecycle, ThisFrameQueriesLastExactlyOneUpdate) {
  InputAction& punch = controls.Player.Punch;
  punch.Enable();
  devices.Press(Key::G);
  devices.Update();
  EXPECT_TRUE(punch.WasPressedThisFrame());
  EXPECT_TRUE(punch.triggered());
  EXPECT_TRUE(punch.IsPressed());
  EXPECT_TRUE(devices.keyboard().key(Key::G).wasPressedThisFrame());
  // No new input arrives, so only the queries about this frame fall back to false. IsPressed
  // follows the key, which is still down.
  devices.Update();
  EXPECT_FALSE(punch.WasPressedThisFrame());
  EXPECT_FALSE(punch.triggered());
  EXPECT_TRUE(punch.IsPressed());
  devices.Release(Key::G);
  devices.Update();
  EXPECT_TRUE(punch.WasReleasedThisFrame());
  EXPECT_FALSE(punch.IsPressed());
  EXPECT_TRUE(devices.keyboard().key(Key::G).wasReleasedThisFrame());
}

TEST_F(Lifecycle, CallbacksMayDisableTheirActionRemoveThemselvesOrThrow) {
  InputAction& shoot = controls.Player.Shoot;
  shoot.Enable();
  int selfRemoving = 0, later = 0;
  InputAction::Event::Id id = 0;
  // The handler captures id by reference because Add returns it only after the lambda exists. It
  // is set long before the first press can run the handler, which then removes itself while its
  // event is being raised.
  id = shoot.performed.Add([&](const InputAction::CallbackContext&) {
    ++selfRemoving;
    shoot.performed.Remove(id);
  });
  shoot.performed.Add([](const InputAction::CallbackContext&) { throw std::runtime_error("boom"); });
  shoot.performed.Add([&](const InputAction::CallbackContext& c) {
    ++later;
    c.action().Disable();  // as a game-over handler would
  });
  LogCapture capture;
  devices.Press(Key::F);
  devices.Update();
  EXPECT_EQ(selfRemoving, 1);
  EXPECT_EQ(later, 1) << "a throwing handler does not stop the ones after it";
  EXPECT_TRUE(capture.Contains("Input callback threw: boom"));
  // The cancel comes from the Disable call inside the performed handler, with F still held.
  EXPECT_EQ(log.Phases("Shoot"), "started performed canceled");
  EXPECT_EQ(shoot.phase(), InputActionPhase::Disabled);

  // Still consistent: enable again and shoot again.
  devices.Release(Key::F);
  devices.Update();
  // F went up while Shoot was disabled, so the press below is a fresh one. The throwing handler is
  // still registered and throws again, and the last handler must be reached all the same.
  shoot.Enable();
  devices.Press(Key::F);
  devices.Update();
  EXPECT_EQ(selfRemoving, 1);
  EXPECT_EQ(later, 2);
}

TEST_F(Lifecycle, ReadingTheWrongValueTypeLogsOnceAndGivesTheDefault) {
  InputAction& move = controls.Player.Move;
  move.Enable();
  devices.Press(Key::W);
  devices.Update();
  LogCapture capture;
  EXPECT_EQ(move.ReadValue<float>(), 0.0f);
  EXPECT_EQ(move.ReadValue<float>(), 0.0f);
  // Two reads, one line: a game that reads the wrong type every frame must not flood the log.
  EXPECT_EQ(capture.Count("Input action 'Player/Move': cannot read a float from Vector2"), 1);
}

TEST_F(Lifecycle, RemovingTheDrivingDeviceCancelsAndAddingOneBindsIt) {
  InputAction& move = controls.Player.Move;
  move.Enable();
  Gamepad& second = devices.Add<Gamepad>();
  devices.Set(second.leftStick(), Vector2{0.5f, 0.5f});
  devices.Update();
  EXPECT_TRUE(Near(move.ReadValue<Vector2>(), {0.5f, 0.5f})) << "a pad added after enabling is bound";
  // Removal cancels at once, with no Update before the checks. Move stays enabled and still
  // answers to the keyboard below.
  devices.Remove(second);
  EXPECT_EQ(log.Phases("Move"), "started performed canceled");
  EXPECT_TRUE(Near(move.ReadValue<Vector2>(), {0, 0}));
  devices.Update();
  devices.Press(Key::D);
  devices.Update();
  EXPECT_TRUE(Near(move.ReadValue<Vector2>(), {1, 0}));
}

TEST_F(Lifecycle, DeviceRemovedFromInsideACallbackGoesAtTheEndOfTheUpdate) {
  InputAction& move = controls.Player.Move;
  move.Enable();
  Gamepad& second = devices.Add<Gamepad>();
  // Copied up front, so that the lookup after the removal does not go through the reference to the
  // pad.
  const std::string name = second.name();
  move.performed.Add([&](const InputAction::CallbackContext&) { devices.Remove(second); });
  devices.Set(second.leftStick(), Vector2{0.0f, 1.0f});
  devices.Set(second.leftStick(), Vector2{1.0f, 0.0f});  // dropped: the pad is on its way out
  devices.Update();
  // Both stick states were set before the update. The first performs Move and triggers the
  // removal; had the second got through, another performed would stand before the cancel.
  EXPECT_EQ(log.Phases("Move"), "started performed canceled");
  EXPECT_EQ(system.FindDevice(name), nullptr);
}

}  // namespace
}  // namespace sky
