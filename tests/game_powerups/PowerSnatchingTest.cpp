// Power snatching in a race between two players on one device: kinds the snatcher lacks start afresh on it,
// every effect of the opponent ends, and an opponent who runs nothing loses nothing.
#include "game/multiplayer/GameplayControllerMultiplayer.h"
#include "game/powerups/CoinMagnet.h"
#include "game/powerups/PowerSnatching.h"
#include "game/powerups/Shield.h"
#include "tests/game_powerups/PowerupsFixture.h"

namespace skyvane::test {
namespace {

class PowerSnatchingTest : public PowerupsTest {
 protected:
  // The race controller first (the players' contacts look for it when they wake), then both players.
  void BuildRace(bool snatcherIsSecond) {
    // Chosen before the race controller and the players are created, so they wake in multiplayer
    // mode.
    GameController::Instance()->selectedGameMode = GameModes::Multiplayer;
    race = sky::GameObject::Create("Race")->AddComponent<GameplayControllerMultiplayer>();
    RigOptions options;
    // Leaves the race controller as the only gameplay controller this fixture creates.
    options.gameplayController = false;
    Build(options);
    // The opponent has just health and interactions, with no body, movement or score. That is
    // enough to hold effects and show invincibility.
    sky::GameObject* other = sky::GameObject::Create("Opponent");
    other->SetActive(false);
    opponentHealth = other->AddComponent<HealthScript>();
    opponent = other->AddComponent<PlayerInteractions>();
    other->SetActive(true);
    Step();
    // The snatcher is the rig's own player in both cases. The flag only changes which slot it
    // takes, so the two tests cover snatching in both directions.
    race->playerInteraction1 = snatcherIsSecond ? opponent : interactions;
    race->playerInteraction2 = snatcherIsSecond ? interactions : opponent;
  }
  // The duration is zero because the snatch acts once instead of running for a time.
  std::shared_ptr<Powerup> SnatchKind() {
    return Kind("Snatch", PowerupType::PowerSnatching, 0.0f, R"({"type": "PowerSnatching"})");
  }

  GameplayControllerMultiplayer* race = nullptr;
  PlayerInteractions* opponent = nullptr;
  HealthScript* opponentHealth = nullptr;
};

// The opponent runs a shield and a magnet, the snatcher only a magnet. One kind can therefore be
// taken, while the other must end for the opponent without touching the snatcher's own.
TEST_F(PowerSnatchingTest, TakesKindsTheSnatcherLacksAndEndsEveryEffectOfTheOpponent) {
  BuildRace(/*snatcherIsSecond=*/true);
  auto shield = ShieldKind(8.0f);
  auto magnet = MagnetKind(8.0f);
  PickUp(shield, opponent);
  PickUp(magnet, opponent);
  Shield* theirShield = Running<Shield>(opponent);
  ASSERT_NE(theirShield, nullptr);
  ASSERT_TRUE(opponentHealth->isInvincible);
  ASSERT_TRUE(opponent->isPowerupActive);
  PickUp(magnet);
  CoinMagnet* myMagnet = Running<CoinMagnet>();
  ASSERT_NE(myMagnet, nullptr);
  // Uses up about 3 of the 8 seconds, so a shield that merely carried on would later end well
  // before a fresh one.
  StepSeconds(3.0);

  PickUp(SnatchKind());
  // PickUp has already stepped once. This second frame lets the snatch finish and leave the list.
  Step();
  EXPECT_TRUE(opponent->currentPowerupList.empty());
  EXPECT_FALSE(opponentHealth->isInvincible);
  EXPECT_FALSE(opponent->isPowerupActive) << "their magnet ended too, though it was not taken";
  // The opponent's shield object is switched off, not handed over. It still exists, so the pointer
  // comparison below compares two separate objects.
  EXPECT_FALSE(theirShield->gameObject()->activeSelf());

  Shield* myShield = Running<Shield>();
  ASSERT_NE(myShield, nullptr);
  EXPECT_NE(myShield, theirShield) << "a fresh copy";
  EXPECT_EQ(myShield->transform()->parent(), player->transform());
  EXPECT_TRUE(health->isInvincible);
  EXPECT_EQ(Running<CoinMagnet>(), myMagnet) << "a kind already running is not taken, so not restarted";
  EXPECT_EQ(Running<PowerSnatching>(), nullptr) << "the snatch lasts one frame";
  // The snatcher's own magnet and the taken shield.
  EXPECT_EQ(interactions->currentPowerupList.size(), 2u);

  // About 10 seconds after the first pickups, so the snatcher's magnet is over and the old shield
  // would be too. The new shield has about a second left, and the 1.2 seconds below take it past
  // its 8.
  StepSeconds(7.0);  // the taken shield runs its full time from the snatch
  EXPECT_TRUE(health->isInvincible);
  EXPECT_EQ(Running<CoinMagnet>(), nullptr);
  StepSeconds(1.2);
  EXPECT_FALSE(health->isInvincible);
}

// The snatcher holds the first slot here. Its own shield is running, so a snatch that wrongly
// ended or restarted the snatcher's effects would show.
TEST_F(PowerSnatchingTest, SnatchingFromAnOpponentWhoRunsNothingEndsAtOnceAndChangesNothing) {
  BuildRace(/*snatcherIsSecond=*/false);
  PickUp(ShieldKind(8.0f));
  Shield* mine = Running<Shield>();
  PickUp(SnatchKind());
  Step();
  EXPECT_EQ(Running<PowerSnatching>(), nullptr);
  ASSERT_EQ(interactions->currentPowerupList.size(), 1u);
  // The same pointer as before means the shield was neither replaced nor restarted as a new copy.
  EXPECT_EQ(Running<Shield>(), mine);
  EXPECT_TRUE(opponent->currentPowerupList.empty());
  EXPECT_FALSE(opponentHealth->isInvincible);
}

}  // namespace
}  // namespace skyvane::test
