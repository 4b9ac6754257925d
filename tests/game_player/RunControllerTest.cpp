// The single-player controller as the player's components use it: power-up bars by kind, and pause.
#include "tests/game_player/PlayerRig.h"

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace skyvane::test {
namespace {

// Uses the bare engine fixture instead of the player rig, because the bars can be driven through
// the controller alone.
class RunControllerTest : public sky::test::EngineTest {
 protected:
  void SetUp() override {
    GameController::Instance();
    controller = sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();
    // Walks over the addresses of the five panel fields and gives each its own hidden panel, so a
    // panel found active later was switched on by the controller.
    for (auto* slot : {&controller->SpeedPowerUpBarObject, &controller->ShieldPowerUpBarObject,
                       &controller->MagnetPowerUpBarObject, &controller->AugementorPowerUpBarObject,
                       &controller->QuantumPowerUpBarObject}) {
      sky::GameObject* panel = sky::GameObject::Create("Panel");
      panel->SetActive(false);
      *slot = panel;
    }
    // Only the speed kind gets a fill image, which the pause test reads. The other kinds are
    // judged by their panels.
    controller->SpeedPowerUpBar = sky::GameObject::CreateWithTransform("Bar", sky::ComponentTypeOf<sky::RectTransform>())
                                      ->AddComponent<sky::Image>();
  }
  GameplayController* controller = nullptr;
};

TEST_F(RunControllerTest, EachKindGetsItsOwnBarOrNone) {
  // Neither this kind nor the mine bomb has a panel to show.
  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::None);
  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::MineBomb);
  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::Magnet);
  // Double coins shows the Augementor panel, as the check below confirms.
  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::DoubleCoins);
  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::QuantumPulse);
  EXPECT_TRUE(controller->MagnetPowerUpBarObject->activeSelf());
  EXPECT_TRUE(controller->AugementorPowerUpBarObject->activeSelf());
  EXPECT_TRUE(controller->QuantumPowerUpBarObject->activeSelf());
  EXPECT_FALSE(controller->SpeedPowerUpBarObject->activeSelf());
  // At 60 frames a second this is 2.5 seconds, past the 2 seconds given to each bar.
  Step(150);
  EXPECT_FALSE(controller->MagnetPowerUpBarObject->activeSelf()) << "a timed bar hides when drained";
  EXPECT_TRUE(controller->QuantumPowerUpBarObject->activeSelf()) << "the pulse counts shots, not time";
  controller->RemovePowerUpBar(PowerupType::QuantumPulse);
  EXPECT_FALSE(controller->QuantumPowerUpBarObject->activeSelf());

  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::PowerSnatching);
  EXPECT_TRUE(log.Contains("ThePowerUpType: 7 is out of range")) << "snatching has no bar here";
  // A raw number is cast to reach the same out-of-range message on the removal path.
  controller->RemovePowerUpBar(static_cast<PowerupType>(8));
  EXPECT_TRUE(log.Contains("ThePowerUpType: 8 is out of range"));
}

TEST_F(RunControllerTest, PauseHoldsTheBarsDrain) {
  controller->UpdatePowerupBar(nullptr, 2.0f, PowerupType::SpeedIncrease);
  // Half of the bar's 120 frames. The 0.02 tolerance allows about two frames of drain, at 1/120
  // each.
  Step(60);
  const float half = controller->SpeedPowerUpBar->fillAmount();
  EXPECT_NEAR(half, 0.5f, 0.02f);
  controller->PauseGame();
  // Twice the 60 frames still left, so a bar that kept draining would be empty by now.
  Step(120);
  EXPECT_FLOAT_EQ(controller->SpeedPowerUpBar->fillAmount(), half);
  controller->ResumeGame();
  // Ten frames more than the remainder needs.
  Step(70);
  EXPECT_FLOAT_EQ(controller->SpeedPowerUpBar->fillAmount(), 0.0f);
  EXPECT_FALSE(controller->SpeedPowerUpBarObject->activeSelf());
  controller->RemovePowerUpBar(PowerupType::SpeedIncrease);  // removing a finished bar is harmless
}

}  // namespace
}  // namespace skyvane::test
