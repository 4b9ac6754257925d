// The main input system inside the engine's frame: input is applied at the start of the frame, before game code
// reads it, and timed interactions run on unscaled time, so a paused game still times a hold.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "game/player/NimbrelSkyvane.h"
#include "tests/support/EngineFixture.h"

namespace sky {

// The game's own definition, the richest one there is to exercise the input system with.
using skyvane::NimbrelSkyvane;

namespace {

using testing::Near;

// Reads movement the way the game's controls manager does: its own wrapper, Move enabled while it is.
class MoveReader : public Behaviour {
 public:
  void Awake() override { controls = std::make_unique<NimbrelSkyvane>(); }
  void OnEnable() override { controls->Player.Move.Enable(); }
  void OnDisable() override { controls->Player.Move.Disable(); }
  void Update() override { seen = controls->Player.Move.ReadValue<Vector2>(); }
  std::unique_ptr<NimbrelSkyvane> controls;
  Vector2 seen;
};

class EngineInput : public test::EngineTest {
 protected:
  InputTestDevices devices;  // on the main input system, which the engine updates
};

TEST_F(EngineInput, GameCodeSeesThisFramesInputInUpdate) {
  devices.keyboard();
  auto* reader = GameObject::Create("controls")->AddComponent<MoveReader>();
  Step();
  devices.Press(Key::A);
  Step();
  EXPECT_TRUE(Near(reader->seen, {-1, 0}));
  reader->gameObject()->SetActive(false);  // disabling the component disables Move
  devices.Release(Key::A);
  devices.Press(Key::D);
  Step();
  EXPECT_TRUE(Near(reader->controls->Player.Move.ReadValue<Vector2>(), {0, 0}));
}

TEST_F(EngineInput, HoldIsTimedOnUnscaledTimeWhileTheGameIsPaused) {
  devices.keyboard();
  InputActionAsset asset;
  InputActionMap& map = asset.AddActionMap("Test");
  InputAction& hold =
      map.AddAction({.name = "Hold", .type = InputActionType::Button, .interactions = "Hold(duration=0.5)"});
  map.AddBinding("<Keyboard>/h", "Hold");
  hold.Enable();
  Time::set_timeScale(0.0f);
  Step();
  devices.Press(Key::H);
  Step(20);  // 0.33 s
  EXPECT_EQ(hold.phase(), InputActionPhase::Started);
  Step(20);
  EXPECT_EQ(hold.phase(), InputActionPhase::Performed);
}

}  // namespace
}  // namespace sky
