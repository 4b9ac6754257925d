// Health: invincibility claims, damage, and the death sequence with its two event-log results.
#include "tests/game_player/PlayerRig.h"

#include <algorithm>

#include "game/backend/EventLogger.h"
#include "game/identity/SSOHelper.h"
#include "tests/support/RecordingPlatform.h"
#include "game/powerups/Powerup.h"
#include "platform/ui/Image.h"

namespace skyvane::test {
namespace {

// Checks how the health component of the rig's player holds invincibility, loses health and ends a
// run, by calling it directly and then reading health, bar, player, hub and log. The plain cases
// build a player, change its health state by hand and step frames where the bar has to move.
// DeathTest puts the identity and logging services in place before the player is built, since a
// death asks them for a token and sends the run's results. Whether the token arrives before or
// after the death decides when those requests leave.
class HealthTest : public PlayerRig {
 protected:
  static std::shared_ptr<Powerup> Kind(PowerupType type) {
    auto p = std::make_shared<Powerup>();
    p->powerupType = type;
    return p;
  }
};

TEST_F(HealthTest, InvincibilityLastsWhileAnyPowerUpClaimsIt) {
  struct Change {
    bool on;
    PowerupType type;
    bool invincibleAfter;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
  };
  // Rows run in order and carry state forward. In the first row Shield and SpeedIncrease both
  // claim, so ending Shield still leaves one claim, and the second end brings the flag down.
  const Case cases[] = {
      {"overlapping shield and boost",
       {{true, PowerupType::Shield, true},
        {true, PowerupType::SpeedIncrease, true},
        {false, PowerupType::Shield, true},
        {false, PowerupType::SpeedIncrease, false}}},
      {"the same kind twice is one claim",
       {{true, PowerupType::Shield, true}, {true, PowerupType::Shield, true}, {false, PowerupType::Shield, false}}},
      {"ending a kind that never started",
       {{true, PowerupType::Shield, true}, {false, PowerupType::SpeedIncrease, true}}},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same component serves the whole table, and the last row finishes with Shield still
    // claimed, so list and flag are both reset by hand here.
    health->CurrentEquippedPowerups.clear();
    health->isInvincible = false;
    for (const Change& change : c.changes) {
      // Kind makes a new object for each change, so an end can match its start by powerupType but
      // not by pointer.
      health->SetInvincibility(change.on, Kind(change.type));
      EXPECT_EQ(health->isInvincible, change.invincibleAfter);
    }
  }
}

TEST_F(HealthTest, DamageDrainsHealthAndTheBarUnlessInvincible) {
  Build();
  auto* barObject = sky::GameObject::CreateWithTransform("HealthBar", sky::ComponentTypeOf<sky::RectTransform>());
  sky::Image* bar = barObject->AddComponent<sky::Image>();
  gameplay->healthBar = bar;

  health->isInvincible = true;
  health->TakeDamage(40.0f);
  // Longer than the half second the bar takes to ease, so a wrongly started movement would have
  // shown by now.
  StepSeconds(0.6);
  EXPECT_FLOAT_EQ(health->currentHealth, 100.0f);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f) << "not even the bar moves";

  health->isInvincible = false;
  health->TakeDamage(40.0f);
  EXPECT_FLOAT_EQ(health->currentHealth, 60.0f);
  // The hit leaves 60 of 100, a fill of 0.6. After 0.25 s the bar must still be above that; after
  // 0.6 s in total it must have arrived.
  StepSeconds(0.25);
  EXPECT_GT(bar->fillAmount(), 0.6f) << "the bar eases down over half a second";
  StepSeconds(0.35);
  EXPECT_NEAR(bar->fillAmount(), 0.6f, 1e-4f);
}

TEST_F(HealthTest, DamageEqualToWhatIsLeftKillsAndLaterDamageIsIgnored) {
  const float starts[] = {1.0f, 60.0f, 99999.0f};
  for (float start : starts) {
    SCOPED_TRACE(start);
    RigOptions o;
    o.totalHealth = start;
    Build(o);
    health->TakeDamage(start);
    EXPECT_TRUE(health->IsDead());
    EXPECT_FALSE(player->activeSelf());
    // Kept as found instead of assuming zero: the rule tested is that a dead player's health no
    // longer changes, whatever value it stopped at.
    const float after = health->currentHealth;
    health->TakeDamage(5.0f);
    EXPECT_FLOAT_EQ(health->currentHealth, after);
    // The death above raised this flag; it is lowered before the next round builds a player.
    hub->isGameOver = false;
  }
  RigOptions o;
  o.totalHealth = 99999.0f;
  Build(o);
  health->TakeDamage(PlayerInteractions::kInstaKillDamage);
  EXPECT_TRUE(health->IsDead()) << "the instant kill takes any health up to 99999";
}

class DeathTest : public HealthTest {
 protected:
  // Services and their settings come before Build, so they are already there when the player's
  // components start. The score 1234.9 has a fraction on purpose: the logged event must carry
  // 1234, while distanceCovered keeps the full value.
  void SetUp() override {
    sky::GameObject* services = sky::GameObject::Create("Services");
    identity = services->AddComponent<SSOHelper>();
    identity->gameInfo.payload.default_leaderboard_type = "coins_board";
    identity->gameInfo.payload.xp_generated_type = "xp";
    logger = services->AddComponent<EventLogger>();
    logger->devGamingApiUrlConfig = platform.Config();
    Build();
    score->coinScore = 5.0f;
    score->Score = 1234.9f;
  }
  std::vector<std::string> EventBodies() const {
    std::vector<std::string> bodies;
    for (const auto& r : platform.Requests("/api/game/event")) bodies.push_back(r.body);
    // Sorting makes the comparison independent of the order in which requests were recorded;
    // "coins_board" sorts before "xp".
    std::sort(bodies.begin(), bodies.end());
    return bodies;
  }
  sky::test::RecordingPlatform platform;
  SSOHelper* identity = nullptr;
  EventLogger* logger = nullptr;
};

TEST_F(DeathTest, DeathEndsTheRunAndLogsCoinsThenDistanceOnceATokenIsThere) {
  int gameOvers = 0;
  EventManager::OnGameOver.Add([&] { ++gameOvers; });
  // With the token delivered before the death, the results need not wait in gettingTokenAct.
  identity->UpdateAuthDataCallback(R"({"authenticated": true, "token": "t0k3n"})");

  health->TakeDamage(150.0f);
  EXPECT_EQ(gameOvers, 1);
  EXPECT_TRUE(hub->isGameOver);
  EXPECT_FALSE(player->activeSelf());
  EXPECT_FLOAT_EQ(gameplay->distanceCovered, 1234.9f) << "the game-over flow read the distance";
  EXPECT_TRUE(log.ContainsExact("Player Death5"));

  // Sending takes a number of frames, so the test steps until both successes are logged. It is an
  // ASSERT because the checks below need both requests.
  ASSERT_TRUE(sky::test::StepUntil(*engine, [&] { return log.Count(EventLogger::kSuccessText) == 2; }));
  // 1234.9 is cut to 1234, not rounded to 1235.
  EXPECT_EQ(EventBodies(), (std::vector<std::string>{R"({"event_type":"coins_board","score":5})",
                                                     R"({"event_type":"xp","score":1234})"}))
      << "the run's coins and its whole distance, under the game info's two event types";
  for (const auto& r : platform.Requests("/api/game/event")) {
    EXPECT_EQ(r.HeaderOrder({"Content-Type", "Authorization", "key", "device_id", "platform", "version"}),
              (std::vector<std::string>{"Content-Type", "Authorization", "key", "device_id", "platform", "version"}));
    EXPECT_EQ(r.Header("Authorization"), "Bearer t0k3n");
  }
  // Goes through the captured log texts, so a new log line that prints the token fails here.
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("t0k3n"), std::string::npos) << line;

  health->TakeDamage(10.0f);
  EXPECT_EQ(gameOvers, 1) << "death happens once";
}

TEST_F(DeathTest, AGuestsResultsWaitForATokenAndAFailedTokenSendsNothing) {
  health->TakeDamage(100.0f);
  // One waiting entry stands for the whole death, although two requests leave once it is served.
  EXPECT_EQ(identity->gettingTokenAct.size(), 1u) << "no token yet: the request waits";

  identity->UpdateAuthDataFallback("offline");
  EXPECT_TRUE(log.ContainsExact("TOKEN: token not found due to offline"));
  EXPECT_EQ(identity->gettingTokenAct.size(), 1u) << "a failed delivery keeps the request waiting";
  // Gives a wrongly released request ten frames to show up before the count is read.
  Step(10);
  EXPECT_EQ(platform.Count("/api/game/event"), 0u);

  // A token arrives but authenticated is false: the waiting entry is still served, and the token
  // stays out of the Authorization header.
  identity->UpdateAuthDataCallback(R"({"authenticated": false, "token": "late"})");
  EXPECT_TRUE(identity->gettingTokenAct.empty());
  ASSERT_TRUE(sky::test::StepUntil(*engine, [&] { return platform.Count("/api/game/event") == 2; }))
      << "the next delivery sends both results";
  for (const auto& r : platform.Requests("/api/game/event"))
    EXPECT_EQ(r.Header("Authorization"), "") << "not logged in: no bearer token goes out";
}

TEST_F(HealthTest, RunningOutOfHealthInARaceEndsNothing) {
  // The mode is chosen before Build, so the player starts up as a race player. The 200 damage
  // below is twice the starting health, yet no game over may follow.
  GameController::Instance()->selectedGameMode = GameModes::Multiplayer;
  Build();
  int gameOvers = 0;
  EventManager::OnGameOver.Add([&] { ++gameOvers; });
  health->TakeDamage(200.0f);
  EXPECT_EQ(gameOvers, 0);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_FALSE(hub->isGameOver);
}

}  // namespace
}  // namespace skyvane::test
