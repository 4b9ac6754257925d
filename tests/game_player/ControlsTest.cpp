// The movement gate and the life of the gameplay actions.
#include "tests/game_player/PlayerRig.h"

#include "game/player/InputControls.h"
#include "game/player/NewPlayerControls.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/ui/EventSystem.h"

namespace skyvane::test {
namespace {

using State = ControlsManager::InputStatesEnum;

// One row of the gate table: the gate's state, the raw stick and the movement expected to come
// through.
struct GateCase {
  State state;
  sky::Vector2 in;
  sky::Vector2 out;
};

// ApplyGate is static, so this runs without the engine fixture. A single-direction state zeroes
// the other axis and limits its own to the range from zero to one in its direction: for OnlyLeft,
// -3 becomes -1 and 0.7 becomes 0.
TEST(ControlsGate, NarrowsMovementToTheTaughtDirection) {
  const GateCase cases[] = {
      {State::All, {0.7f, -0.4f}, {0.7f, -0.4f}},
      {State::All, {1.5f, 2.0f}, {1.5f, 2.0f}},  // "All" passes the stick through untouched
      {State::OnlyLeft, {0.7f, 0.4f}, {0.0f, 0.0f}},
      {State::OnlyLeft, {-0.7f, -0.4f}, {-0.7f, 0.0f}},
      {State::OnlyLeft, {-3.0f, 0.0f}, {-1.0f, 0.0f}},
      {State::OnlyRight, {0.7f, 0.4f}, {0.7f, 0.0f}},
      {State::OnlyRight, {-0.7f, 0.4f}, {0.0f, 0.0f}},
      {State::OnlyUp, {0.5f, 2.0f}, {0.0f, 1.0f}},
      {State::OnlyUp, {0.5f, -0.3f}, {0.0f, 0.0f}},
      {State::OnlyDown, {0.5f, -2.0f}, {0.0f, -1.0f}},
      {State::OnlyDown, {0.0f, 0.3f}, {0.0f, 0.0f}},
      {State::Disabled, {1.0f, 1.0f}, {0.0f, 0.0f}},
      {State::Disabled, {-0.2f, 0.9f}, {0.0f, 0.0f}},
      {static_cast<State>(42), {1.0f, 1.0f}, {0.0f, 0.0f}},  // an unknown state from a bad file lets nothing by
  };
  for (const GateCase& c : cases) {
    const sky::Vector2 got = ControlsManager::ApplyGate(c.in, c.state);
    // All rows share these two checks, so the message carries the state and input to identify the
    // row that failed.
    EXPECT_FLOAT_EQ(got.x, c.out.x) << "state " << static_cast<int>(c.state) << " in (" << c.in.x << ", " << c.in.y << ")";
    EXPECT_FLOAT_EQ(got.y, c.out.y) << "state " << static_cast<int>(c.state) << " in (" << c.in.x << ", " << c.in.y << ")";
  }
}

// The simulated devices are a member, so they exist before SetUp creates the manager. The hub is
// fetched first because the manager registers with it on creation.
class ControlsTest : public sky::test::EngineTest {
 protected:
  void SetUp() override {
    hub = GameController::Instance();
    manager = sky::GameObject::Create("Controls")->AddComponent<ControlsManager>();
  }
  sky::InputTestDevices devices;
  GameController* hub = nullptr;
  ControlsManager* manager = nullptr;
};

TEST_F(ControlsTest, ReadsTheStickThroughTheGateAndRegistersWithTheHub) {
  // No frame has run yet, so registration must already happen while the component is being added.
  EXPECT_EQ(hub->m_ControlsManager.Get(), manager);
  // The stick vector has length 1 (0.36 + 0.64), so it is a full deflection that needs no
  // shortening.
  devices.Set(devices.gamepad().leftStick(), sky::Vector2{-0.6f, 0.8f});
  Step();
  sky::Vector2 all = manager->FetchMovementInput();
  EXPECT_NEAR(all.x, -0.6f, 1e-4f);
  EXPECT_NEAR(all.y, 0.8f, 1e-4f);
  manager->ChangeControlsState(State::OnlyUp);
  // The stick has not moved; only the gate changed, which drops the -0.6 and keeps the 0.8.
  sky::Vector2 up = manager->FetchMovementInput();
  EXPECT_FLOAT_EQ(up.x, 0.0f);
  EXPECT_NEAR(up.y, 0.8f, 1e-4f);
  EXPECT_FLOAT_EQ(manager->Movement.x, up.x) << "the last gated value is kept";

  auto* later = sky::GameObject::Create("Controls2")->AddComponent<ControlsManager>();
  EXPECT_EQ(hub->m_ControlsManager.Get(), later) << "the manager created last is the registered one";
}

TEST_F(ControlsTest, GameOverSwitchesTheGameplayActionsOffForGood) {
  skyvane::NimbrelSkyvane& actions = manager->SkyvaneControls();
  EXPECT_TRUE(actions.Player.Move.enabled());
  EXPECT_TRUE(actions.Player.Jump.enabled());
  EXPECT_TRUE(actions.Player.Shoot.enabled());
  EXPECT_FALSE(actions.Player.Punch.enabled()) << "the race's punch switches its own action";

  devices.Set(devices.gamepad().leftStick(), sky::Vector2{1.0f, 0.0f});
  Step();
  // Shows that the stick does get through beforehand, so the zero read later is due to the game
  // ending.
  EXPECT_GT(manager->FetchMovementInput().x, 0.9f);
  // The event is static and reaches the manager only through its own subscription.
  EventManager::InvokeOnGameOver();
  Step();
  EXPECT_FALSE(actions.Player.Move.enabled());
  EXPECT_FALSE(actions.Player.Jump.enabled());
  EXPECT_FALSE(actions.Player.Shoot.enabled());
  devices.Set(devices.gamepad().leftStick(), sky::Vector2{0.0f, 1.0f});
  Step();
  EXPECT_FLOAT_EQ(manager->FetchMovementInput().sqrMagnitude(), 0.0f) << "a held stick reads zero after game over";

  // Disabling must remove the handler, because the static event does not depend on the manager and
  // would go on calling it.
  manager->set_enabled(false);
  EXPECT_EQ(EventManager::OnGameOver.Contains(manager, &ControlsManager::DisableOnGameOver), false)
      << "a disabled manager no longer listens";
}

// At a strafe speed of 10 the 90 frames (1.5 s) would cover 15 units, far past the limits, so the
// glider ends at XMax and YMin. At 90 degrees a second the 20 degree tilt is reached in under a
// quarter of a second.
TEST_F(ControlsTest, TheSimpleFlightControllerKeepsInsideItsBoundsAndTiltsTowardsTheSteering) {
  sky::GameObject* go = sky::GameObject::Create("Glider");
  // The object stays inactive while it is being put together, so the controller does not start
  // before its bounds and speeds are set.
  go->SetActive(false);
  auto* body = go->AddComponent<sky::Rigidbody>();
  // Gravity would pull the body down and blur what the steering does to y.
  body->set_useGravity(false);
  auto* glider = go->AddComponent<NewPlayerControls>();
  glider->Velocity = 100.0f;
  glider->StrafeSpeed = 10.0f;
  glider->TiltSpeed = 90.0f;
  glider->InputX = 1.0f;
  glider->InputY = -1.0f;
  glider->XMin = -2.0f;
  glider->XMax = 2.0f;
  glider->YMin = -1.0f;
  glider->YMax = 3.0f;
  go->SetActive(true);
  Step(90);
  EXPECT_NEAR(go->transform()->position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(go->transform()->position().y, -1.0f, 1e-4f);
  const sky::Quaternion tilt = sky::Quaternion::Euler(20.0f, 0.0f, -20.0f);
  // A quaternion and its negative are the same rotation, hence the absolute value; 0.9999 allows
  // about 1.6 degrees of difference.
  EXPECT_GT(std::fabs(sky::Quaternion::Dot(go->transform()->localRotation(), tilt)), 0.9999f);
}

// Horizontal is the pointer's distance along x from the last position the tracker recorded, which
// gives 130 - 100 = 30 for the first drag.
TEST_F(ControlsTest, ThePointerTrackerFollowsTheDragUnlessTheInterfaceHasTheFocus) {
  auto* tracker = sky::GameObject::Create("Tracker")->AddComponent<InputControls>();
  devices.MoveMouseTo({100.0f, 50.0f});
  Step();
  EXPECT_TRUE(tracker->firstTouch());
  // The tracker itself turns multi-touch off, and the last line of the test turns it back on.
  EXPECT_FALSE(devices.system().settings().multiTouchEnabled);
  devices.Press(devices.mouse().leftButton());
  Step();
  EXPECT_TRUE(tracker->TouchDown());
  EXPECT_FALSE(tracker->firstTouch());
  devices.MoveMouseTo({130.0f, 50.0f});
  Step();
  EXPECT_FLOAT_EQ(tracker->Horizontal(), 30.0f);
  devices.Release(devices.mouse().leftButton());
  Step();
  EXPECT_FALSE(tracker->TouchDown());
  EXPECT_FLOAT_EQ(tracker->Horizontal(), 0.0f);

  devices.Press(devices.mouse().leftButton());
  Step();
  // Any selected object counts as interface focus; the new one needs no slider component.
  sky::EventSystem::current()->SetSelectedGameObject(sky::GameObject::Create("Slider"));
  devices.MoveMouseTo({180.0f, 50.0f});
  Step();
  EXPECT_FLOAT_EQ(tracker->Horizontal(), 0.0f) << "a drag while a control is selected is the interface's";
  sky::EventSystem::current()->SetSelectedGameObject(nullptr);
  devices.MoveMouseTo({190.0f, 50.0f});
  Step();
  // The move to 180 was never recorded while the control was selected, so the distance is 190 -
  // 130 = 60, not 10.
  EXPECT_FLOAT_EQ(tracker->Horizontal(), 60.0f) << "measured from the last position it tracked";
  devices.system().settings().multiTouchEnabled = true;
}

}  // namespace
}  // namespace skyvane::test
