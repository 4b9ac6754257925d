// The timed power-ups on a real player: coins counted double either way they are collected, the magnet's
// pull and its hold on the player's own coin pickup, shield and speed boost claims on invincibility, a
// second pickup of a running kind restarting it, and the pickup reports each kind sends.
#include <map>

#include "game/powerups/CoinMagnet.h"
#include "game/powerups/DoubleCoins.h"
#include "game/powerups/Shield.h"
#include "game/powerups/SpeedIncrease.h"
#include "tests/game_powerups/PowerupsFixture.h"

namespace skyvane::test {
namespace {

// Starts effects through the fixture's PickUp, lets simulated time pass with Step or StepSeconds,
// and reads score, health, movement and the interactions object in between. Every test calls Build
// first, since Touch and the expectations work on the player objects the fixture holds. Running
// finds the effect of a type that is in progress; null from it means the effect is over. Touch
// hands a coin straight to the player's trigger handler, while coins meant for the magnet are left
// for the engine's steps to find.
class TimedEffectsTest : public PowerupsTest {
 protected:
  sky::GameObject* Coin(sky::Vector3 at, sky::Transform* pool = nullptr) {
    sky::GameObject* coin = Trigger("Coin", "Collectible", at);
    if (pool) coin->transform()->SetParent(pool);
    return coin;
  }
  void Touch(sky::GameObject* go) { interactions->OnTriggerEnter(go->GetComponent<sky::Collider>()); }
};

// The score traces the rule: 1 for a plain coin, 3 after a doubled one, 5 after a doubled one the
// magnet caught, 6 after a plain coin once both effects are over.
TEST_F(TimedEffectsTest, DoubleCoinsCountsEveryCoinTwiceAlsoThoseTheMagnetPullsAndEndsAtExactlyOne) {
  Build();
  AddHud();
  AchievementsManager* achievements = StartAchievements(
      {Counting("coins", GameplayType::CoinPickup, 100),
       Counting("achv_run_2000_avoid_coins", GameplayType::None, 2000, AchievementType::Score)});
  sky::GameObject* pool = sky::GameObject::Create("CoinPool");

  Touch(Coin({0.0f, -50.0f, 0.0f}));
  EXPECT_FLOAT_EQ(score->coinScore, 1.0f);

  PickUp(DoubleCoinsKind(5.0f));
  EXPECT_TRUE(twoX->activeSelf());
  Touch(Coin({0.0f, -50.0f, 0.0f}));
  EXPECT_FLOAT_EQ(score->coinScore, 3.0f);

  PickUp(MagnetKind(5.0f, 3.0f));
  EXPECT_TRUE(interactions->isPowerupActive);
  Achievements* noCoins = achievements->activeAchievements.at("achv_run_2000_avoid_coins").get();
  noCoins->currentScore = 30.0f;  // score made since the last coin
  const float baseline = noCoins->initialScore;
  // Off to the side, out of the avatar's own reach but inside the magnet's.
  sky::GameObject* pulled = Coin({2.0f, 0.0f, 0.0f}, pool->transform());
  Step(3);
  EXPECT_FLOAT_EQ(score->coinScore, 5.0f) << "one coin, counted twice, once";
  EXPECT_FALSE(pulled->GetComponent<sky::Collider>()->enabled());
  EXPECT_EQ(pulled->transform()->parent(), player->transform()) << "it flies in with the player";
  // The achievement follows the doubled value, 1 + 2 + 2, not the three coins collected.
  EXPECT_FLOAT_EQ(achievements->activeAchievements.at("coins")->currentScore, 5.0f);
  EXPECT_FLOAT_EQ(noCoins->currentScore, 0.0f) << "the run without coins starts counting again";
  // A coin moves the running 30 points into the starting score: the current score goes from 30 to
  // 0 and the start rises by the same 30, so points made before the coin no longer count towards
  // the run.
  EXPECT_FLOAT_EQ(noCoins->initialScore, baseline + 30.0f);
  StepSeconds(0.3);
  EXPECT_FALSE(pulled->activeSelf()) << "back to the pool once it has shrunk";
  EXPECT_EQ(pulled->transform()->parent(), pool->transform());

  score->coinMultiplier = 7.0f;  // something else changed it meanwhile
  StepSeconds(5.0);
  // The end writes 1 outright; undoing the doubling by halving would turn the 7 into 3.5.
  EXPECT_FLOAT_EQ(score->coinMultiplier, 1.0f);
  EXPECT_FALSE(twoX->activeSelf());
  EXPECT_FALSE(interactions->isPowerupActive) << "the player collects its own coins again";
  EXPECT_TRUE(interactions->currentPowerupList.empty());
  Touch(Coin({0.0f, -50.0f, 0.0f}));
  EXPECT_FLOAT_EQ(score->coinScore, 6.0f);
}

TEST_F(TimedEffectsTest, WhileTheMagnetRunsCoinsInThePlayersPathAreCollectedOnceByTheMagnet) {
  Build();
  PickUp(MagnetKind(10.0f, 3.0f));
  // The sideways distance decides: 0 and 2.5 lie within the magnet's 3, 6 does not. Collected by
  // both the player and the magnet, this first coin would lift the score from 2 to 3.
  sky::GameObject* inPath = Coin({0.0f, 0.0f, 6.0f});
  sky::GameObject* aside = Coin({2.5f, 0.0f, 12.0f});
  sky::GameObject* outOfReach = Coin({6.0f, 0.0f, 12.0f});
  StartRun();
  StepSeconds(2.0);
  // Past z 16 the player has gone by all three coins; without this check the far one could still
  // be active merely because the player had not reached it.
  ASSERT_GT(player->transform()->position().z, 16.0f);
  EXPECT_FLOAT_EQ(score->coinScore, 2.0f);
  EXPECT_FALSE(inPath->activeSelf());
  EXPECT_FALSE(aside->activeSelf());
  EXPECT_TRUE(outOfReach->activeSelf());
}

// On the test's clock the first shield would end at 5 s; the second starts at 3 s and runs to 8 s.
// The checks fall at 5.5 s, when a surviving first timer would have dropped invincibility, and at
// 8.1 s.
TEST_F(TimedEffectsTest, ASecondShieldEndsTheFirstAndRunsItsOwnFullDuration) {
  Build();
  auto shield = ShieldKind(5.0f);
  PickUp(shield);
  Shield* first = Running<Shield>();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(health->isInvincible);

  StepSeconds(3.0);
  PickUp(shield);
  Shield* second = Running<Shield>();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->gameObject()->activeSelf());
  EXPECT_EQ(first->transform()->parent(), player->transform()) << "an ended effect stays an inactive child";
  EXPECT_EQ(interactions->currentPowerupList.size(), 1u);
  EXPECT_TRUE(health->isInvincible);

  StepSeconds(2.5);  // past the first shield's own end: its timer was stopped with it
  EXPECT_TRUE(health->isInvincible);
  EXPECT_EQ(Running<Shield>(), second);
  StepSeconds(2.6);
  EXPECT_FALSE(health->isInvincible);
  EXPECT_TRUE(interactions->currentPowerupList.empty());
  sky::Transform* particle = second->PowerUpParticle.Get();
  ASSERT_NE(particle, nullptr);
  EXPECT_FALSE(particle->gameObject()->activeSelf());
  EXPECT_EQ(particle->parent(), second->transform());
}

// After a kind has run once, its ended copy runs again instead of a new copy of the template (so a pickup
// allocates nothing), and runs as a new one would: its whole time, its claim on invincibility, its timer.
TEST_F(TimedEffectsTest, AnEndedEffectRunsAgainAsANewOneWithoutANewCopy) {
  Build();
  auto shield = ShieldKind(2.0f);
  PickUp(shield);
  Shield* first = Running<Shield>();
  ASSERT_NE(first, nullptr);
  StepSeconds(2.1);
  ASSERT_EQ(Running<Shield>(), nullptr);
  ASSERT_FALSE(health->isInvincible);
  // Counted after the end, so the inactive copy is already in the number and a fresh copy would
  // raise it by one.
  const size_t children = player->transform()->childCount();

  PickUp(shield);
  EXPECT_EQ(Running<Shield>(), first) << "the ended copy runs again";
  EXPECT_EQ(player->transform()->childCount(), children) << "no new copy";
  EXPECT_TRUE(first->gameObject()->activeSelf());
  EXPECT_FALSE(first->HasEnded());
  EXPECT_TRUE(health->isInvincible);
  StepSeconds(1.8);
  EXPECT_TRUE(health->isInvincible) << "its whole time again";
  StepSeconds(0.3);
  EXPECT_FALSE(health->isInvincible);
  EXPECT_TRUE(interactions->currentPowerupList.empty());
}

// The shield covers 0 to 2 s and the boost 1 to 4 s. At 2.5 s a plain flag cleared by the shield's
// end would already be false, so invincibility has to be held per claim; at 4.1 s neither claim is
// left.
TEST_F(TimedEffectsTest, OverlappingShieldAndSpeedBoostKeepThePlayerInvincibleUntilBothHaveEnded) {
  Build();
  const float cruise = movement->Velocity;
  PickUp(ShieldKind(2.0f));
  StepSeconds(1.0);
  PickUp(SpeedKind(3.0f));
  EXPECT_FLOAT_EQ(movement->Velocity, cruise + 3.0f);
  EXPECT_TRUE(anim->GetBool("isRolling"));

  StepSeconds(1.5);  // the shield is over
  EXPECT_EQ(Running<Shield>(), nullptr);
  EXPECT_TRUE(health->isInvincible) << "the boost still claims it";
  StepSeconds(1.6);  // and the boost
  EXPECT_EQ(Running<SpeedIncrease>(), nullptr);
  EXPECT_FALSE(health->isInvincible);
  EXPECT_FLOAT_EQ(movement->Velocity, cruise);
  EXPECT_FALSE(anim->GetBool("isRolling"));
}

TEST_F(TimedEffectsTest, EachKindSendsItsPickupReportsWhenItStarts) {
  Build();
  AchievementsManager* achievements = StartAchievements({
      Counting("any", GameplayType::PowerupPickup, 100),
      Counting("magnets", GameplayType::PowerupPickup, 100),
      Counting("shields", GameplayType::PowerupPickup, 100),
      Counting("speeds", GameplayType::PowerupPickup, 100),
  });
  achievements->activeAchievements.at("magnets")->powerupType = PowerupType::Magnet;
  achievements->activeAchievements.at("shields")->powerupType = PowerupType::Shield;
  achievements->activeAchievements.at("speeds")->powerupType = PowerupType::SpeedIncrease;
  struct Case {
    std::shared_ptr<Powerup> kind;
    std::map<std::string, float> counted;
  };
  // An id missing from a row must not move at all: double coins reaches just the untyped counter,
  // and the mine sends no pickup report.
  const Case cases[] = {
      {MagnetKind(60.0f), {{"any", 1}, {"magnets", 1}}},
      {DoubleCoinsKind(60.0f), {{"any", 1}}},
      {ShieldKind(60.0f), {{"any", 1}, {"shields", 1}}},
      {SpeedKind(60.0f), {{"any", 1}, {"speeds", 1}}},
      {Kind("Quantum", PowerupType::QuantumPulse, 0.0f, R"({"type": "QuantumPulse"})"), {{"any", 1}}},
      {Kind("Mine", PowerupType::MineBomb, 60.0f, R"({"type": "MineBombEffect"})"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->name());
    std::map<std::string, float> before;
    // Earlier kinds keep running and their counts stay, so each row is judged by its difference:
    // by the shield's turn "any" stands at 2 and goes to 3, which is 1.
    for (const auto& [id, a] : achievements->activeAchievements) before[id] = a->currentScore;
    PickUp(c.kind);
    for (const auto& [id, a] : achievements->activeAchievements) {
      const float expected = c.counted.count(id) ? c.counted.at(id) : 0.0f;
      EXPECT_FLOAT_EQ(a->currentScore - before[id], expected) << id;
    }
  }
}

}  // namespace
}  // namespace skyvane::test
