// The quantum pulse fired with the "Shoot" action against real colliders (reach, layer mask, hits on an
// obstacle's child collider, a charge spent on a miss, the end after the third shot's beam), and the mine
// bomb left behind on the track.
#include "game/obstacles/BaseObstacle.h"
#include "game/powerups/MineBombEffect.h"
#include "game/powerups/QuantumPulse.h"
#include "tests/game_powerups/PowerupsFixture.h"

namespace skyvane::test {

// Counts what the pulse asks of it.
class PulseTarget : public BaseObstacle {
 public:
  int destroyed = 0;
  void DestroyObstacle() override { ++destroyed; }
};

namespace {

constexpr int kObstacleLayer = 8;

class QuantumAndMineTest : public PowerupsTest {
 protected:
  QuantumAndMineTest() { sky::ComponentRegistry::Register<PulseTarget>(); }
  // An obstacle whose behaviour sits on the root and whose collider is a child, as the track builds them.
  PulseTarget* Obstacle(float z, int layer = kObstacleLayer) {
    sky::GameObject* root = sky::GameObject::Create("Obstacle");
    root->transform()->set_position({0.0f, 0.0f, z});
    auto* target = root->AddComponent<PulseTarget>();
    sky::GameObject* part = sky::GameObject::Create("Blade", root->transform());
    part->set_layer(layer);
    part->set_tag("Obstacles");
    auto* box = part->AddComponent<sky::BoxCollider>();
    box->set_isTrigger(true);
    return target;
  }
  std::shared_ptr<Powerup> QuantumKind() {
    return Kind("Quantum", PowerupType::QuantumPulse, 0.0f,
                fmt::format(R"({{"type": "QuantumPulse", "PulseRaySize": 10, "ToHitLayer": {},
                               "start": {{"ref": "start"}}, "end": {{"ref": "end"}}, "laserEffect": {{"ref": "laser"}}}})",
                            1 << kObstacleLayer),
                "", R"([{"id": "start"}, {"id": "end"}, {"id": "laser", "active": false}])");
  }
  void Shoot() {
    devices.Press(sky::Key::F);
    Step();
    devices.Release(sky::Key::F);
    Step();
  }
};

TEST_F(QuantumAndMineTest, UnderQuickFireTheLastBeamShowsItsWholeTimeAndTheEffectEndsAfterIt) {
  Build();
  AddHud();
  PickUp(QuantumKind());
  QuantumPulse* pulse = Running<QuantumPulse>();
  ASSERT_NE(pulse, nullptr);
  for (int shot = 0; shot < 3; ++shot) {
    Shoot();
    if (shot < 2) StepSeconds(0.1);
  }
  EXPECT_EQ(quantumText->text(), "0");
  // The first shot's display ends 0.3 s after the third press: the third beam has 0.2 s still to show.
  StepSeconds(0.4);
  ASSERT_NE(Running<QuantumPulse>(), nullptr) << "the last beam is still showing";
  EXPECT_TRUE(pulse->laserEffect->activeSelf());
  StepSeconds(0.15);
  EXPECT_EQ(Running<QuantumPulse>(), nullptr) << "ended after the last charge's display";
  EXPECT_FALSE(quantumBar->activeSelf());
}

TEST_F(QuantumAndMineTest, ThreeShotsEachDestroyTheFirstObstacleAheadWithinReachThenThePulseEnds) {
  Build();
  AddHud();
  PulseTarget* near = Obstacle(5.0f);
  PulseTarget* otherLayer = Obstacle(3.0f, 0);
  PulseTarget* far = Obstacle(14.0f);
  PickUp(QuantumKind());
  QuantumPulse* pulse = Running<QuantumPulse>();
  ASSERT_NE(pulse, nullptr);
  EXPECT_TRUE(fireButton->activeSelf());
  EXPECT_TRUE(quantumBar->activeSelf());
  EXPECT_EQ(quantumText->text(), "3");
  EXPECT_FLOAT_EQ(pulse->end->position().z - pulse->start->position().z, 10.0f);

  Shoot();
  EXPECT_EQ(near->destroyed, 1) << "hit through its child collider";
  EXPECT_EQ(otherLayer->destroyed, 0) << "not on a layer the pulse hits";
  EXPECT_EQ(quantumText->text(), "2");
  EXPECT_TRUE(pulse->laserEffect->activeSelf());
  StepSeconds(0.6);
  EXPECT_FALSE(pulse->laserEffect->activeSelf());

  near->gameObject()->SetActive(false);  // gone from the track: now nothing is within reach
  Shoot();
  EXPECT_EQ(far->destroyed, 0);
  EXPECT_EQ(quantumText->text(), "1") << "a miss still costs a charge";

  Shoot();
  EXPECT_EQ(quantumText->text(), "0");
  EXPECT_NE(Running<QuantumPulse>(), nullptr) << "it lasts until the last beam goes out";
  StepSeconds(0.6);
  EXPECT_EQ(Running<QuantumPulse>(), nullptr);
  EXPECT_FALSE(fireButton->activeSelf());
  EXPECT_FALSE(quantumBar->activeSelf());

  far->transform()->set_position({0.0f, 0.0f, 5.0f});
  Shoot();
  EXPECT_EQ(far->destroyed, 0) << "presses after the last charge do nothing";
}

TEST_F(QuantumAndMineTest, TheMineBombIsLeftBehindDriftsBackArmsAndGoesWithItsTime) {
  Build();
  player->transform()->set_position({0.0f, 1.0f, 20.0f});
  auto mine = Kind("Mine", PowerupType::MineBomb, 4.0f, R"({"type": "MineBombEffect", "Bomb": {"ref": "bomb"}})", "",
                   R"([{"id": "bomb", "components": [{"type": "BoxCollider", "isTrigger": true, "enabled": false}]}])");
  PickUp(mine);
  MineBombEffect* effect = Running<MineBombEffect>();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->transform()->parent(), nullptr) << "it stays on the track, not with the player";
  auto* box = effect->Bomb->gameObject()->GetComponent<sky::BoxCollider>();
  player->transform()->set_position({0.0f, 1.0f, 40.0f});
  StepSeconds(0.5);
  EXPECT_FALSE(box->enabled());
  StepSeconds(0.6);
  EXPECT_NEAR(effect->transform()->position().z, 18.5f, 1e-4f);
  EXPECT_NEAR(effect->transform()->position().y, 1.0f, 1e-4f);
  EXPECT_TRUE(box->enabled()) << "armed once the drift is over";
  StepSeconds(3.0);
  EXPECT_FALSE(effect->gameObject()->activeSelf());
  EXPECT_TRUE(interactions->currentPowerupList.empty());
}

}  // namespace
}  // namespace skyvane::test
