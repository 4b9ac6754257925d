// The movement gate and the life of the gameplay actions.
#include "tests/game_player/PlayerRig.h"

#include "platform/input/NimbrelSkyvane.h"

namespace skyvane::test {
namespace {

using State = ControlsManager::InputStatesEnum;

struct GateCase {
  State state;
  sky::Vector2 in;
  sky::Vector2 out;
};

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
    EXPECT_FLOAT_EQ(got.x, c.out.x) << "state " << static_cast<int>(c.state) << " in (" << c.in.x << ", " << c.in.y << ")";
    EXPECT_FLOAT_EQ(got.y, c.out.y) << "state " << static_cast<int>(c.state) << " in (" << c.in.x << ", " << c.in.y << ")";
  }
}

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
  EXPECT_EQ(hub->m_ControlsManager.Get(), manager);
  devices.Set(devices.gamepad().leftStick(), sky::Vector2{-0.6f, 0.8f});
  Step();
  sky::Vector2 all = manager->FetchMovementInput();
  EXPECT_NEAR(all.x, -0.6f, 1e-4f);
  EXPECT_NEAR(all.y, 0.8f, 1e-4f);
  manager->ChangeControlsState(State::OnlyUp);
  sky::Vector2 up = manager->FetchMovementInput();
  EXPECT_FLOAT_EQ(up.x, 0.0f);
  EXPECT_NEAR(up.y, 0.8f, 1e-4f);
  EXPECT_FLOAT_EQ(manager->Movement.x, up.x) << "the last gated value is kept";

  auto* later = sky::GameObject::Create("Controls2")->AddComponent<ControlsManager>();
  EXPECT_EQ(hub->m_ControlsManager.Get(), later) << "the manager created last is the registered one";
}

TEST_F(ControlsTest, GameOverSwitchesTheGameplayActionsOffForGood) {
  sky::NimbrelSkyvane& actions = manager->SkyvaneControls();
  EXPECT_TRUE(actions.Player.Move.enabled());
  EXPECT_TRUE(actions.Player.Jump.enabled());
  EXPECT_TRUE(actions.Player.Shoot.enabled());
  EXPECT_FALSE(actions.Player.Punch.enabled()) << "the race's punch switches its own action";

  devices.Set(devices.gamepad().leftStick(), sky::Vector2{1.0f, 0.0f});
  Step();
  EXPECT_GT(manager->FetchMovementInput().x, 0.9f);
  EventManager::InvokeOnGameOver();
  Step();
  EXPECT_FALSE(actions.Player.Move.enabled());
  EXPECT_FALSE(actions.Player.Jump.enabled());
  EXPECT_FALSE(actions.Player.Shoot.enabled());
  devices.Set(devices.gamepad().leftStick(), sky::Vector2{0.0f, 1.0f});
  Step();
  EXPECT_FLOAT_EQ(manager->FetchMovementInput().sqrMagnitude(), 0.0f) << "a held stick reads zero after game over";

  manager->set_enabled(false);
  EXPECT_EQ(EventManager::OnGameOver.Contains(manager, &ControlsManager::DisableOnGameOver), false)
      << "a disabled manager no longer listens";
}

}  // namespace
}  // namespace skyvane::test
