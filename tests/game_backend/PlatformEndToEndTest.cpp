// The game against the real local platform server: a run's death and an achievement's completion send
// their events, the rankings read back what the events wrote, and the avatar choice round-trips.
#include <gtest/gtest.h>

#include "game/backend/AvatarInfo.h"
#include "game/backend/GameInfo.h"
#include "game/backend/GamingHeaders.h"
#include "game/backend/InventoryRecords.h"
#include "game/backend/PlayerGameInfo.h"
#include "platform/core/Base64.h"
#include "tests/game_backend/BackendFixture.h"
#include "tests/support/LocalPlatform.h"

namespace skyvane::test {
namespace {

// Each test gets its own server process object, a logger pointed at it and the game's record
// already read into the identity holder. The tests then act through the game and read the result
// back over the same connection, so both the writing and the reading side of the records are
// exercised.
class PlatformEndToEndTest : public BackendTest {
 protected:
  void SetUp() override {
    // The server has to be up before the configuration is made, because its address is taken from
    // it. Reading the game info comes last, since it needs both the logger's configuration and the
    // identity holder.
    ASSERT_TRUE(platform.Start());
    auto config = std::make_shared<GamingAPIConfig>();
    config->PointAtLocalServer(platform.url());
    Build();
    StartServices(config, sky::test::LocalPlatform::kGameKey);
    ReadGameInfo();
  }
  // What the identity holder does once the game has started: read the game's record.
  void ReadGameInfo() {
    const auto& config = *logger->devGamingApiUrlConfig;
    // The callback runs inside the routine, so when RunToEnd returns true the record has been
    // filled in or the read error has been reported.
    ASSERT_TRUE(RunToEnd(HttpClientUtility::GetCallbackWithHeaders(
        config.GameInfoApi(), GamingHeaders::GameInfo(logger->GameKey()), [this](sky::HttpRequest& r) {
          std::string error;
          EXPECT_TRUE(sky::JsonMapper::Deserialize(r.text(), identity->gameInfo, error)) << error << r.text();
        })));
    // The rankings are asked for under this id. An empty one would send nothing, and the tests
    // would then fail much later on a wait that cannot end.
    ASSERT_EQ(identity->gameInfo.payload.id, sky::test::LocalPlatform::kGameId);
  }
  // Turns the callback-style ranking call into a plain return value by stepping frames until the
  // answer is in. If none comes within the wait's limit, the expectation fails and an empty record
  // is returned.
  LeaderboardRank Rankings() {
    LeaderboardRank got;
    bool answered = false;
    logger->GetLeaderboardRank(identity->gameInfo.payload.id, [&](const LeaderboardRank& r) {
      got = r;
      answered = true;
    });
    EXPECT_TRUE(WaitFor([&] { return answered; }));
    return got;
  }

  sky::test::LocalPlatform platform;
};

// Follows one death through to two stored events: the coins under the game's leaderboard type and
// the score as experience. Both are then read back, once from the public ranking and once from the
// player's own record.
TEST_F(PlatformEndToEndTest, ARunsDeathSendsItsCoinsAndScoreUnderTheGameInfosEventTypes) {
  LogIn(platform.Token("p1", "Pilot"));
  EXPECT_EQ(identity->gameInfo.payload.default_leaderboard_type, "skyvane_coins");
  StartRun();
  // Coins and score are far apart, so swapped events would show at once. The fraction in 2345.7
  // checks the conversion too: the platform must end up with the whole part, 2345.
  score->coinScore = 14.0f;
  score->Score = 2345.7f;
  health->TakeDamage(1000.0f);
  // Two success lines are awaited because the death sends two events. Reading after the first
  // could miss the coins or the experience.
  ASSERT_TRUE(WaitFor([&] { return log.Count(EventLogger::kSuccessText) == 2; })) << platform.output();

  LeaderboardRank rank = Rankings();
  EXPECT_TRUE(log.ContainsExact(EventLogger::kRankingUpdateText));
  EXPECT_TRUE(log.Contains(std::string(EventLogger::kRankingLinkText) + platform.url() + "/api/game/ranking/skyvane"));
  ASSERT_EQ(rank.payload.data.size(), 1u);
  EXPECT_EQ(rank.payload.data[0].player_name, "Pilot");
  EXPECT_EQ(rank.payload.data[0].highes_score, 14) << "the board's event carries the run's coins";
  EXPECT_EQ(rank.payload.data[0].rank, 1);

  PlayerGameInfo mine;
  // The player's own record needs the player's token besides the game key, so the token for the
  // same player is asked for again.
  ASSERT_TRUE(RunToEnd(HttpClientUtility::GetCallbackWithHeaders(
      logger->devGamingApiUrlConfig->PlayerGameInfoApi(),
      GamingHeaders::PlayerGameInfo(platform.Token("p1", "Pilot"), logger->GameKey()), [&](sky::HttpRequest& r) {
        std::string error;
        EXPECT_TRUE(sky::JsonMapper::Deserialize(r.text(), mine, error)) << error;
      })));
  EXPECT_EQ(mine.payload.xp_points.total, 2345) << "the experience event carries the whole score";
  EXPECT_EQ(mine.payload.default_leaderboard.highest, 14);
}

// Reaches the goal in a single report and checks for the line that tells the platform took the
// event.
TEST_F(PlatformEndToEndTest, AnAchievementsCompletionIsLoggedAtThePlatform) {
  LogIn(platform.Token("p2", "Racer"));
  AchievementsManager* achievements = StartAchievements({Counting("achv_coins_3", GameplayType::CoinPickup, 3)});
  AchievementConfig report;
  report.gameplayType = GameplayType::CoinPickup;
  report.value = 3;
  // As an increment, the 3 is added to a progress that starts at nothing, which meets the goal of
  // 3 at once and triggers the completion.
  report.isIncremental = true;
  achievements->UpdateAchievementProgress(report);
  ASSERT_TRUE(WaitFor([&] { return log.ContainsExact("Achievemnt Logged"); })) << platform.output();
  EXPECT_FALSE(log.ContainsExact("Achievemnt not Logged"));
}

// Takes a record through JSON, Base64 and the platform's storage and back again, comparing fields
// at the far end.
TEST_F(PlatformEndToEndTest, AvatarSetThenGetRoundTripsTheBase64Record) {
  const std::string token = platform.Token("p3", "Drifter");
  KestrixInventoryResponse zoli;
  zoli.name = "Zoli";
  zoli.code = "ZOLI";
  zoli.itemId = 7;
  zoli.webgl_url = "http://127.0.0.1/bundles/avtr_base.skb";
  zoli.transform.scale = {1, 1, 1};
  // The platform receives the inventory record as one opaque text. The last of the three values is
  // the type, which is checked after reading it back.
  AvatarPayload payload{sky::Base64Encode(sky::JsonMapper::Serialize(zoli)), "DEFAULT", "NIMBREL"};
  // Starting from InProgress means a routine that ends without calling back fails the check below
  // instead of passing as a success.
  sky::HttpResult setResult = sky::HttpResult::InProgress;
  ASSERT_TRUE(RunToEnd(HttpClientUtility::PostCallbackWithHeaders(
      logger->devGamingApiUrlConfig->setAvatarURL, GamingHeaders::AvatarSet(token),
      [&](sky::HttpRequest& r) { setResult = r.result(); }, payload)));
  ASSERT_EQ(setResult, sky::HttpResult::Success);

  AvatarInfo info;
  ASSERT_TRUE(RunToEnd(HttpClientUtility::GetCallbackWithHeaders(
      logger->devGamingApiUrlConfig->getAvatarURL, GamingHeaders::AvatarGet(token), [&](sky::HttpRequest& r) {
        std::string error;
        EXPECT_TRUE(sky::JsonMapper::Deserialize(r.text(), info, error)) << error;
      })));
  ASSERT_TRUE(info.payload.has_value());
  EXPECT_EQ(info.payload->type, "NIMBREL");
  // Decoding gives an optional, so text damaged on the way ends the test here, before the mapper
  // is handed anything.
  auto decoded = sky::Base64Decode(info.payload->data);
  ASSERT_TRUE(decoded.has_value());
  KestrixInventoryResponse back;
  std::string error;
  ASSERT_TRUE(sky::JsonMapper::Deserialize(*decoded, back, error)) << error;
  EXPECT_EQ(back.name, "Zoli");
  EXPECT_EQ(back.itemId, 7);
  EXPECT_EQ(back.webgl_url, zoli.webgl_url);
  EXPECT_FLOAT_EQ(back.transform.scale.y, 1.0f);
  // The item number went in through itemId, and the written text holds it under "id" as well.
  // Readers that look for either name depend on this.
  EXPECT_NE(decoded->find(R"("id":7)"), std::string::npos) << "the mapper writes the item number's property too";
}

}  // namespace
}  // namespace skyvane::test
