// The gaming-platform calls' own rules: how addresses are joined, what an event is written as, what is not
// sent at all, and how each failure of the platform is reported.
#include <gtest/gtest.h>

#include "game/backend/ApplicationFocusTracker.h"
#include "game/core/SaveData.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/game_backend/BackendFixture.h"
#include "tests/http/HttpTestSupport.h"

namespace skyvane::test {
namespace {

using sky::httpd::Response;

// Checks both halves without a server: the five address getters run on configs filled in here, and
// the mapper turns hand-made events into text. No engine or platform is built, so a failure here
// lies in the joining or the writing itself and not in the transport.
TEST(GamingPlatformRules, AddressesJoinAsTheyStandAndEventsLeaveOutWhatIsUnset) {
  struct Case {
    const char* base;
    const char* field;
    const char* joined;
  };
  // Each address is the base, one slash and the field, with neither side trimmed. A base ending in
  // a slash therefore gives "api//game/event", and an empty base still gives "/game/event". A
  // configuration that wants single slashes has to leave them off both the base's end and the
  // field's start.
  const Case joins[] = {{"a", "b", "a/b"},
                        {"http://h/api/", "game/event", "http://h/api//game/event"},
                        {"http://h/api", "/game/event", "http://h/api//game/event"},
                        {"", "game/event", "/game/event"}};
  for (const Case& c : joins) {
    GamingAPIConfig config;
    config.baseUrl = c.base;
    // One field value goes into all five settings, so a single expected string can check all five
    // getters, and a getter that joins in its own way stands out.
    config.eventLogUrl = config.initCallUrl = config.getRanking = config.gameInfoUri = config.playerGameInfo = c.field;
    EXPECT_EQ(config.EventLogURL(), c.joined);
    EXPECT_EQ(config.InitializeCallURL(), c.joined);
    EXPECT_EQ(config.GetRanking(), c.joined);
    EXPECT_EQ(config.GameInfoApi(), c.joined);
    EXPECT_EQ(config.PlayerGameInfoApi(), c.joined);
  }
  struct Event {
    GameEventLogData data;
    const char* json;
  };
  // Three degrees of absence are told apart: no attribute block drops the key, a block with
  // nothing set is written as {}, and a block with some members set writes just those, here "name"
  // and "rest" without the two between them.
  const Event events[] = {
      {{"achv_coins_100", 1, std::nullopt}, R"({"event_type":"achv_coins_100","score":1})"},
      {{"UE", 45, AttrData{}}, R"({"event_type":"UE","score":45,"attr_data":{}})"},
      {{"UE", 45, AttrData{"level", std::nullopt, std::nullopt, "x"}},
       R"({"event_type":"UE","score":45,"attr_data":{"name":"level","rest":"x"}})"},
  };
  for (const Event& e : events) EXPECT_EQ(sky::JsonMapper::Serialize(e.data), e.json);
}

class GamingPlatformTest : public BackendTest {
 protected:
  void SetUp() override {
    Build();
    StartServices(platform.Config(), "game-key");
  }
  RecordingPlatform platform;
};

// An empty id ends the call before a request is made, while a given id is escaped before it
// becomes the last part of the address.
TEST_F(GamingPlatformTest, RankingsWithoutAGameIdSendNothingAndAnIdIsOnePathSegment) {
  int answers = 0;
  logger->GetLeaderboardRank("", [&](const LeaderboardRank&) { ++answers; });
  // Twenty frames give a request sent by mistake time to arrive, since the call itself returns
  // before any answer could. The callback must stay silent too: one call here would spoil the
  // count of exactly one awaited below.
  Step(20);
  EXPECT_EQ(platform.Requests().size(), 0u);
  EXPECT_FALSE(log.Contains(EventLogger::kRankingLinkText));

  platform.SetAnswer([](const sky::httpd::Request&) {
    return Response::Json(200, R"({"status":200,"payload":{"id":"a b","data":[{"rank":2,"player_name":"P","highes_score":9}]}})");
  });
  LeaderboardRank got;
  logger->GetLeaderboardRank("a b/../c?d", [&](const LeaderboardRank& r) {
    got = r;
    ++answers;
  });
  // The callback stores the record before it raises the counter, so once the wait ends the record
  // is complete.
  ASSERT_TRUE(WaitFor([&] { return answers == 1; }));
  // The space becomes %20, each slash %2F and the question mark %3F, while the dots stay. "a
  // b/../c?d" thus can neither climb out of the ranking path nor start a query.
  EXPECT_EQ(platform.Requests().back().path, "/api/game/ranking/a%20b%2F..%2Fc%3Fd");
  ASSERT_EQ(got.payload.data.size(), 1u);
  EXPECT_EQ(got.payload.data[0].highes_score, 9);
}

// Sends an event and a ranking request into each kind of failure in turn, then checks that the
// saved game is unchanged and that a run can still be started.
TEST_F(GamingPlatformTest, EveryFailureOfThePlatformIsLoggedWithItsTextAndNothingSavedIsLost) {
  LogIn("t0ken");
  SaveData* save = sky::GameObject::Create("Save")->AddComponent<SaveData>();
  Step();
  SaveModel run;
  run.coins = 12;
  run.score = 3400;
  save->SaveGameData(run);
  // The stored text is taken before the first failure and compared at the end. It must not be
  // empty, or the last comparison could pass with nothing saved at all.
  const std::string saved = sky::PlayerPrefs::GetString(save->savedDataString, "");
  ASSERT_FALSE(saved.empty());

  // Half a second is well below the slow answer's three seconds, so that case ends by the
  // time-out. The value is shared by all calls, and the fixture's destructor sets it again after
  // the test.
  HttpClientUtility::timeoutSeconds = 0.5;
  struct Case {
    const char* what;
    Response answer;
    bool eventFails;  // events only look at the outcome; rankings also read the record
  };
  Response slow = Response::Json(200, "{}");
  slow.delay = std::chrono::seconds(3);
  // The last two answers arrive with status 200, so the event counts as sent although the body is
  // unusable. The ranking call has to read that same body and fails.
  const Case cases[] = {
      {"slow past the time-out", slow, true},
      {"500", Response::Json(500, R"({"status":500})"), true},
      {"garbage JSON", Response::Text(200, "{\"status\": 2"), false},
      {"a record with wrong types", Response::Json(200, R"({"status":"ok","payload":{"data":{"rank":1}}})"), false},
  };
  auto check = [&](const char* what, bool eventFails) {
    SCOPED_TRACE(what);
    log.Clear();
    int eventOutcome = 0, rankings = 0;
    // The outcome starts at 0 for pending and becomes 1 or -1, so the wait below can tell "no
    // answer yet" from either result.
    logger->RaiseEventCall(EventLogger::RequestHeaders("t0ken"), GameEventLogData{"x", 1}, [&] { eventOutcome = 1; },
                           [&] { eventOutcome = -1; });
    logger->GetLeaderboardRank("skyvane", [&](const LeaderboardRank&) { ++rankings; });
    // Both calls must settle before the checks. The ranking side also ends the wait if a record is
    // delivered, so a wrong delivery is reported by the check on rankings below and not as a
    // ten-second time-out.
    ASSERT_TRUE(WaitFor([&] { return eventOutcome != 0 && (log.ContainsExact(EventLogger::kRankingFailedText) || rankings); }));
    EXPECT_EQ(eventOutcome, eventFails ? -1 : 1);
    EXPECT_EQ(log.ContainsExact(EventLogger::kFailedText), eventFails);
    EXPECT_EQ(rankings, 0) << "a record that does not read reaches nobody";
    EXPECT_TRUE(log.ContainsExact(EventLogger::kRankingFailedText));
    // Failure lines may carry the reason but neither the player's token nor the game key,
    // whichever failure produced them.
    for (const std::string& line : log.Texts()) {
      EXPECT_EQ(line.find("t0ken"), std::string::npos) << line;
      EXPECT_EQ(line.find("game-key"), std::string::npos) << line;
    }
  };
  for (const Case& c : cases) {
    platform.SetAnswer([&](const sky::httpd::Request&) { return c.answer; });
    check(c.what, c.eventFails);
  }
  // Nothing listens on an unused port, so both calls fail while connecting. This changes the
  // configuration the logger holds, so it has to come after the cases that need the recording
  // platform.
  logger->devGamingApiUrlConfig->PointAtLocalServer("http://127.0.0.1:" + std::to_string(sky::testing::UnusedPort()));
  check("down", true);

  StartRun();
  StepSeconds(0.5);
  EXPECT_TRUE(movement->HasPlayerStartedMoving()) << "the game plays on";
  EXPECT_EQ(sky::PlayerPrefs::GetString(save->savedDataString, ""), saved) << "nothing saved is lost";
}

class PlayTimeTest : public GamingPlatformTest {
 protected:
  void SetUp() override {
    GamingPlatformTest::SetUp();
    tracker = sky::GameObject::Create("Tracker")->AddComponent<ApplicationFocusTracker>();
    // The tracker reads its time from the test's clock, so play time moves only when a test calls
    // At, however many frames are stepped or however long an answer takes.
    tracker->now = [this] { return clock; };
  }
  // Sets an absolute time and does not add to the last one: At(100) followed by At(145) is 45
  // seconds of passing time.
  void At(int seconds) { clock = ApplicationFocusTracker::Clock::time_point(std::chrono::seconds(seconds)); }
  int PlayedSeconds() {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(tracker->CurrentPlayedTime()).count());
  }
  ApplicationFocusTracker::Clock::time_point clock{};
  ApplicationFocusTracker* tracker = nullptr;
};

// The stretch from 36000 to 36030 counts 30 seconds, and the one from 36060 to the reading at
// 36075 counts 15 while still open, together 45. Restarting at the repeated gain would give 35,
// and counting up to the repeated loss would give 60.
TEST_F(PlayTimeTest, OnlyFocusedTimeCountsAndRepeatedNotificationsChangeNothing) {
  EXPECT_EQ(PlayedSeconds(), 0) << "no focus notification yet";
  At(36000);
  engine->SetApplicationFocus(true);
  At(36010);
  engine->SetApplicationFocus(true);  // a second gain keeps the first one's start
  At(36030);
  engine->SetApplicationFocus(false);
  At(36045);
  engine->SetApplicationFocus(false);
  At(36060);
  engine->SetApplicationFocus(true);
  At(36075);
  EXPECT_EQ(PlayedSeconds(), 45);
  EXPECT_TRUE(log.ContainsExact(" Has focus True"));
  EXPECT_TRUE(log.ContainsExact("Value of focused check True"));
}

TEST_F(PlayTimeTest, LeavingFromTheMenuSendsThePlayTimeAsUEAndThenQuits) {
  At(100);
  engine->SetApplicationFocus(true);
  tracker->LogTime();
  Step(5);
  EXPECT_FALSE(engine->quitRequested()) << "the exit waits for the token answer";
  // The clock moves after LogTime but before the token arrives. A score of 45 therefore shows that
  // the play time is read when the event is sent; read at LogTime, it would have been 0.
  At(145);
  LogIn("t0ken");
  ASSERT_TRUE(WaitFor([&] { return engine->quitRequested(); }));
  const auto events = platform.Requests("/api/game/event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].body, R"({"event_type":"UE","score":45})");
  EXPECT_EQ(events[0].Header("Authorization"), "Bearer t0ken");
  EXPECT_TRUE(log.ContainsExact("Token for main menu True"));
  EXPECT_FALSE(log.Contains("t0ken"));
}

// Tells two failures apart: a failed token renewal keeps a logged-in player waiting, while a
// failed send, here a 503, is logged and lets the game quit.
TEST_F(PlayTimeTest, AFailedSendStillQuitsAndAFailedTokenOnlyQuitsAGuest) {
  platform.SetAnswer([](const sky::httpd::Request&) { return Response::Json(503, "{}"); });
  // The flag is set directly, without a token, so the fallback below meets a player who counts as
  // logged in but has nothing to send with.
  identity->_root.authenticated = true;  // logged in, but the token's renewal fails
  tracker->LogTime();
  identity->UpdateAuthDataFallback("offline");
  Step(5);
  EXPECT_TRUE(log.ContainsExact("TOKEN: token not found due to offline"));
  EXPECT_FALSE(engine->quitRequested()) << "a logged-in player's exit waits for the token";
  LogIn("t");
  ASSERT_TRUE(WaitFor([&] { return engine->quitRequested(); }));
  EXPECT_TRUE(log.ContainsExact(EventLogger::kFailedText));
}

// Without a login there is no token to wait for: choosing to go on as a guest releases the exit
// that LogTime asked for, and no event reaches the platform.
TEST_F(PlayTimeTest, AGuestLeavesAtOnceWithoutTheEvent) {
  tracker->LogTime();
  identity->ContinueAsGuest();
  ASSERT_TRUE(WaitFor([&] { return engine->quitRequested(); }));
  EXPECT_TRUE(log.ContainsExact("Play time: a guest leaves without the play-time event"));
  EXPECT_EQ(platform.Count("/api/game/event"), 0u);
}

}  // namespace
}  // namespace skyvane::test
