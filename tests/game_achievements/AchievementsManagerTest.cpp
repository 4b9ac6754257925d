// The achievements manager as obstacles and the player report to it: groups by what an achievement counts,
// filters, increments and absolute counts with baselines, completion on reaching the target, claiming, and
// reports that change nothing (race, no tables, unknown group).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/achievements/IAchievementPopup.h"
#include "game/backend/EventLogger.h"
#include "game/identity/SSOHelper.h"
#include "tests/support/RecordingPlatform.h"
#include "game/run/GameplayController.h"
#include "services/httpd/HttpServer.h"
#include "tests/game_achievements/AchievementsFixture.h"

namespace skyvane::test {

// Remembers what the manager asked it to show.
class ProbePopup : public sky::Behaviour, public IAchievementPopup {
 public:
  // A copy of the name, which the test can compare after the call has returned.
  std::string shownName;
  void SetAchievementData(const Achievements& achievement) override { shownName = achievement.achievementName; }
};

namespace {

class AchievementsManagerTest : public AchievementsTest {
 protected:
  AchievementsManagerTest() { sky::ComponentRegistry::Register<ProbePopup>(); }
  AchievementsManager* Start(bool isDebug = true) { return StartManager(isDebug); }
};

// Four definitions cover the sorting rules. The two open incremental ones get a group each, the
// completed one goes to the completed list, and the one that is not incremental is active but in
// no group.
TEST_F(AchievementsManagerTest, ManagerRegistersInTheHubOnceAndSortsOpenIncrementalAchievementsIntoGroups) {
  Define("avoid_any", R"("gameplayType": 7, "scoreToAchieve": 10)");
  // Grouped by its achievementsType, under "Score", and not by a gameplay type.
  Define("score_run", R"("achievementsType": 0, "scoreToAchieve": 1000)");
  Define("done", R"("gameplayType": 7, "achievementState": 1)");
  // Define has already written isIncremental as true, so the key appears twice in the asset; the
  // later value is the one that counts.
  Define("one_off", R"("gameplayType": 7, "isIncremental": false)");
  AchievementsManager* m = Start();
  EXPECT_EQ(hub->_AchievementManager.Get(), m);
  EXPECT_EQ(m->gameObject()->scene().name(), "DontDestroyOnLoad");
  // Held in a Ref because that reads as empty once the object is destroyed. A raw pointer could
  // not show that the second manager removed it.
  sky::Ref<sky::GameObject> second(sky::GameObject::Create("Achievements2"));
  second->AddComponent<AchievementsManager>();
  EXPECT_FALSE(second) << "a second manager removes its object";

  const auto& groups = m->testAcheivements.scoreAchievements;
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups.at("AvoidObstacle").size(), 1u);
  EXPECT_EQ(groups.at("AvoidObstacle")[0]->achievementID, "avoid_any");
  EXPECT_EQ(groups.at("Score").size(), 1u);
  // Open achievements are active whether grouped or not: avoid_any, score_run and one_off.
  EXPECT_EQ(m->GetActiveAchievementsList().size(), 3u);
  EXPECT_EQ(m->GetCompletedAchievementsList().count("done"), 1u);
}

TEST_F(AchievementsManagerTest, AvoidReportsCountOnlyForAchievementsWithTheSameObstacleFilter) {
  Define("avoid_any", R"("gameplayType": 7, "scoreToAchieve": 100)");
  Define("avoid_pulsers", R"("gameplayType": 7, "obstacleType": 1, "scoreToAchieve": 100)");
  Define("avoid_slickers", R"("gameplayType": 7, "obstacleType": 2, "scoreToAchieve": 100)");
  AchievementsManager* m = Start();
  // Builds a report of one more obstacle avoided, so that the tests' calls differ in the obstacle
  // filter alone.
  auto avoided = [](ObstaclesType type) {
    AchievementConfig c = Report(GameplayType::AvoidObstacle, 1, true);
    c.obstaclesType = type;
    return c;
  };
  // Kept in a variable because the manager writes into the report it is given, and the test looks
  // at those changes afterwards.
  AchievementConfig general = avoided(ObstaclesType::None);
  m->UpdateAchievementProgress(general);
  m->UpdateAchievementProgress(avoided(ObstaclesType::Pulser));
  m->UpdateAchievementProgress(avoided(ObstaclesType::Pulser));
  // Filters must be equal, not merely compatible: the two Pulser reports do not add to the
  // achievement without a filter, which stays at 1.
  EXPECT_FLOAT_EQ(Score("avoid_any"), 1);
  EXPECT_FLOAT_EQ(Score("avoid_pulsers"), 2);
  EXPECT_FLOAT_EQ(Score("avoid_slickers"), 0);
  EXPECT_FALSE(general.isIncremental) << "the manager aims the report at each achievement in turn";
  // The key is left at the last achievement of the group, even though its filter did not match the
  // report.
  EXPECT_EQ(general.key, "avoid_slickers");
}

TEST_F(AchievementsManagerTest, ReachingTheTargetExactlyCompletesAndTheAchievementLeavesItsGroupAfterThePass) {
  Define("coins_5", R"("gameplayType": 1, "scoreToAchieve": 5)");
  Define("coins_6", R"("gameplayType": 1, "scoreToAchieve": 6)");
  AchievementsManager* m = Start();
  int completions = 0;
  m->OnAchievementComplete.Add([&] { ++completions; });
  // The run's controller must exist before the report, as its session counter is raised during the
  // completion.
  auto* run = sky::GameObject::Create("Gameplay")->AddComponent<GameplayController>();
  const int32_t unlockedBefore = run->achievementsUnlockedInSession;
  // An absolute count of 5 goes to both achievements in one pass: 5 of 5 completes the first, 5 of
  // 6 leaves the second open.
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 5, false));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(run->achievementsUnlockedInSession, unlockedBefore + 1) << "the run counts it";
  EXPECT_TRUE(log.ContainsExact("Achievement Keycoins_5"));
  EXPECT_EQ(m->ach_key, "coins_5");
  EXPECT_EQ(m->GetCompletedAchievementsList().count("coins_5"), 1u);
  EXPECT_EQ(m->GetActiveAchievementsList().count("coins_5"), 0u);
  EXPECT_EQ(sky::Resources::Load<Achievements>("coins_5")->achievementState, AchievementState::Completed);
  EXPECT_FLOAT_EQ(Score("coins_6"), 5) << "one short of its target: still open";
  // The completed achievement has been taken out and coins_6 is still there, so removing one
  // member did not cost the other its place.
  ASSERT_EQ(m->testAcheivements.scoreAchievements.at("CoinPickup").size(), 1u);

  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 9, false));
  EXPECT_FLOAT_EQ(Score("coins_5"), 5) << "a completed achievement receives no further reports";
  // The second completion is coins_6, which 9 carries past its target of 6; coins_5 does not
  // complete again.
  EXPECT_EQ(completions, 2);

  // Claiming moves the key from the completed list to the claimed list and changes the state on
  // the asset itself.
  m->ClaimAchievement("coins_5");
  EXPECT_EQ(m->GetClaimedAchievementsList().count("coins_5"), 1u);
  EXPECT_EQ(m->GetCompletedAchievementsList().count("coins_5"), 0u);
  EXPECT_EQ(sky::Resources::Load<Achievements>("coins_5")->achievementState, AchievementState::Claimed);
}

TEST_F(AchievementsManagerTest, MultipleChecksMeasuresFromAMovableBaselineAndMarksTheReportForTheRestOfThePass) {
  // The order of these definitions matters. The achievement with multipleChecks comes first in the
  // group, so it sets valueReset before run_total is computed from the same report.
  Define("since_coin", R"("achievementsType": 0, "multipleChecks": true, "scoreToAchieve": 5000)");
  Define("run_total", R"("achievementsType": 0, "scoreToAchieve": 100000, "currentScore": 100)");
  AchievementsManager* m = Start();
  AchievementConfig score = Report(GameplayType::None, 4000, false, AchievementType::Score);
  m->UpdateAchievementProgress(score);
  EXPECT_TRUE(score.valueReset);
  EXPECT_FLOAT_EQ(Score("since_coin"), 4000);
  // With valueReset set, the baseline is subtracted from the count, giving 3900. Without it the
  // baseline would be added, as in the coins_total test, giving 4100.
  EXPECT_FLOAT_EQ(Score("run_total"), 4000 - 100) << "computed with valueReset set by the first in the pass";

  // A reset needs nothing but the key. It moves the baseline up to the 4000 counted so far and
  // puts the progress back to 0.
  AchievementConfig baseline;
  baseline.key = "since_coin";
  m->ResetAchievementProgress(baseline);
  EXPECT_FLOAT_EQ(Score("since_coin"), 0);
  // A fresh report, because the last pass left valueReset set on the old one. Measured from the
  // moved baseline, 9000 - 4000 is 5000, exactly the target.
  score = Report(GameplayType::None, 9000, false, AchievementType::Score);
  m->UpdateAchievementProgress(score);
  EXPECT_FLOAT_EQ(Score("since_coin"), 5000);
  EXPECT_EQ(m->GetCompletedAchievementsList().count("since_coin"), 1u);
}

TEST_F(AchievementsManagerTest, AbsoluteCountsWithoutABaselineMoveAddToTheProgressSavedAtStart) {
  Define("coins_total", R"("gameplayType": 1, "scoreToAchieve": 1000, "currentScore": 40)");
  AchievementsManager* m = Start();
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 7, false));
  EXPECT_FLOAT_EQ(Score("coins_total"), 47);
  // An absolute count replaces the previous one: 40 + 9 is 49. Adding to the running score would
  // count the first seven coins twice and give 56.
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 9, false));
  EXPECT_FLOAT_EQ(Score("coins_total"), 49);
}

TEST_F(AchievementsManagerTest, AMagnetPickupSendsTwoReportsThatCountForDifferentAchievements) {
  Define("any_powerup", R"("gameplayType": 2, "scoreToAchieve": 100)");
  Define("magnets", R"("gameplayType": 2, "powerupType": 4, "scoreToAchieve": 100)");
  AchievementsManager* m = Start();
  AchievementConfig any = Report(GameplayType::PowerupPickup, 1, true);
  // Copied before either report is sent, since the manager changes a report while passing it along
  // the group; a later copy would carry those changes.
  AchievementConfig magnet = any;
  magnet.powerupType = PowerupType::Magnet;
  m->UpdateAchievementProgress(any);
  m->UpdateAchievementProgress(magnet);
  // The report without a powerup type counts for any_powerup alone and the magnet report for
  // magnets alone, so one pickup is not counted twice for either.
  EXPECT_FLOAT_EQ(Score("any_powerup"), 1);
  EXPECT_FLOAT_EQ(Score("magnets"), 1);
}

TEST_F(AchievementsManagerTest, ReportsChangeNothingInTheRaceWithoutTablesOrForAGroupNobodyCounts) {
  Define("avoid_any", R"("gameplayType": 7, "scoreToAchieve": 100)");
  AchievementsManager* m = Start();
  // The same report is sent again at the end in Endless mode and then counts, which shows that the
  // mode was what held it back here.
  hub->selectedGameMode = GameModes::Multiplayer;
  m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  EXPECT_FLOAT_EQ(Score("avoid_any"), 0);
  hub->selectedGameMode = GameModes::Endless;
  // No achievement here counts jumps, so the group does not exist; the lookup has to cope with a
  // missing entry.
  m->UpdateAchievementProgress(Report(GameplayType::NoOfJumps, 1, true));
  EXPECT_FLOAT_EQ(Score("avoid_any"), 0);
  AchievementConfig unknown;
  unknown.key = "no_such";
  // A report that carries a key nobody defined is named in the log, and the manager goes on
  // working, as the next report shows.
  m->UpdateAchievementProgress(unknown);
  EXPECT_TRUE(log.Contains("no_such"));
  m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  EXPECT_FLOAT_EQ(Score("avoid_any"), 1);
}

TEST_F(AchievementsManagerTest, WithoutTheDebugSwitchNoTablesAreBuiltAndReportsAreWithoutEffect) {
  // The stored score of 3 is already past the target of 1, so a report that did get through would
  // change the score or complete the achievement.
  Define("avoid_any", R"("gameplayType": 7, "scoreToAchieve": 1, "currentScore": 3)");
  AchievementsManager* m = Start(/*isDebug=*/false);
  EXPECT_TRUE(m->testAcheivements.scoreAchievements.empty());
  EXPECT_TRUE(m->GetActiveAchievementsList().empty());
  m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  EXPECT_FLOAT_EQ(Score("avoid_any"), 3);
  EXPECT_FLOAT_EQ(sky::Resources::Load<Achievements>("avoid_any")->initialScore, 3) << "baselines are still taken";
}

TEST_F(AchievementsManagerTest, ACompletionShowsAFilledPopUpAndReportsItsKeyToTheEventLogOnceATokenArrives) {
  Define("coins_5", R"("gameplayType": 1, "scoreToAchieve": 5, "achievementName": "Five coins")");
  Define("coins_6", R"("gameplayType": 1, "scoreToAchieve": 6)");
  sky::GameObject* popupTemplate = sky::GameObject::Create("Popup");
  popupTemplate->AddComponent<ProbePopup>();
  // The template is inactive and the popup to look at is the one that appears under the area, so
  // the child count starts from zero.
  popupTemplate->SetActive(false);
  sky::GameObject* area = sky::GameObject::Create("PopupArea");
  auto* identity = sky::GameObject::Create("Identity")->AddComponent<SSOHelper>();
  // The identity is signed in with its token before the completion, so the event has no token to
  // wait for.
  identity->_root.authenticated = true;
  identity->_root.token.value = "secret-token-123";
  sky::test::RecordingPlatform platform;
  // The logger is pointed at the recording platform before the first report, so the completion's
  // request arrives where the test can read it.
  sky::GameObject::Create("EventLogger")->AddComponent<EventLogger>()->devGamingApiUrlConfig = platform.Config();
  AchievementsManager* m = Start();
  // Both are set after the start but before the first report; the manager uses them at the moment
  // of a completion.
  m->achievementTemplate = popupTemplate;
  m->achievementContent = area->transform();

  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 5, false));
  ASSERT_EQ(area->transform()->childCount(), 1);
  auto* shown = area->transform()->GetChild(0)->GetComponent<ProbePopup>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->shownName, "Five coins");
  // The request is answered while frames go on, so the engine is stepped until the log line
  // appears; the platform's list is read after that. The text is matched exactly, spelling
  // included.
  ASSERT_TRUE(sky::test::StepUntil(*engine, [&] { return log.ContainsExact("Achievemnt Logged"); }));
  const auto events = platform.Requests("/api/game/event");
  ASSERT_EQ(events.size(), 1u);
  // The event carries a score of 1 for the completion, not the 5 coins that led to it.
  EXPECT_EQ(events[0].body, R"({"event_type":"coins_5","score":1})") << "the completion goes to the event log";
  EXPECT_EQ(events[0].Header("Authorization"), "Bearer secret-token-123");
  // The token belongs in the request header and must not show up in the log.
  EXPECT_FALSE(log.Contains("secret-token-123"));

  // A platform that refuses the event: the completion stands, and the failure is logged with the Part's text.
  platform.SetAnswer([](const sky::httpd::Request&) { return sky::httpd::Response::Json(500, "{}"); });
  // A count of 6 completes coins_6. The awaited failure text differs from the success text logged
  // earlier, so the old line cannot satisfy the wait.
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 6, false));
  ASSERT_TRUE(sky::test::StepUntil(*engine, [&] { return log.ContainsExact("Achievemnt not Logged"); }));
  // The state in the game does not depend on the platform's answer, so a refused event does not
  // undo the completion.
  EXPECT_EQ(m->GetCompletedAchievementsList().count("coins_6"), 1u);
}

// The second completion happens while the first still waits, so each waiting callback has to hold
// its own key. One that read a shared latest key when the token came would report coins_7 twice.
TEST_F(AchievementsManagerTest, CompletionsWaitingForOneTokenEachReportTheirOwnKey) {
  Define("coins_5", R"("gameplayType": 1, "scoreToAchieve": 5)");
  Define("coins_7", R"("gameplayType": 1, "scoreToAchieve": 7)");
  auto* identity = sky::GameObject::Create("Identity")->AddComponent<SSOHelper>();
  sky::test::RecordingPlatform platform;
  sky::GameObject::Create("EventLogger")->AddComponent<EventLogger>()->devGamingApiUrlConfig = platform.Config();
  AchievementsManager* m = Start();
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 5, false));
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 7, false));
  ASSERT_EQ(identity->gettingTokenAct.size(), 2u) << "both completions wait for the token";
  // One answer from the identity service releases both waiting callbacks.
  identity->UpdateAuthDataCallback(R"({"authenticated": true, "token": "t"})");
  ASSERT_TRUE(sky::test::StepUntil(*engine, [&] { return log.Count("Achievemnt Logged") == 2; }));
  std::vector<std::string> bodies;
  for (const auto& r : platform.Requests("/api/game/event")) bodies.push_back(r.body);
  // The two requests may arrive in either order, so the bodies are sorted before they are
  // compared.
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{R"({"event_type":"coins_5","score":1})",
                                              R"({"event_type":"coins_7","score":1})"}));
}

TEST_F(AchievementsManagerTest, WithoutAnIdentityServiceACompletionSendsNothingAndSaysWhy) {
  Define("coins_5", R"("gameplayType": 1, "scoreToAchieve": 5)");
  AchievementsManager* m = Start();
  // No SSOHelper is created in this test. The completion must still be recorded, and the log line
  // tells why no event went out.
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 5, false));
  EXPECT_EQ(m->GetCompletedAchievementsList().count("coins_5"), 1u);
  EXPECT_TRUE(log.ContainsExact("TOKEN: token not found due to no identity service"));
}

TEST_F(AchievementsManagerTest, RewardRequestPostsAnEmptyFormAndOnlyLogsAFailure) {
  sky::httpd::Server server;
  // Atomic because the server's handler can run on another thread than the test.
  std::atomic<int> posts{0};
  server.Route("POST", "/reward", [&](const sky::httpd::Request& r) {
    ++posts;
    // The body is checked through the status: a form with content would get 400, the request would
    // fail, and the check that no error was logged would catch it.
    return sky::httpd::Response::Text(r.body.empty() ? 200 : 400, "");
  });
  server.Route("POST", "/broken", [](const sky::httpd::Request&) { return sky::httpd::Response::Text(500, "no"); });
  ASSERT_TRUE(server.Start());
  AchievementsManager* m = Start();
  auto reward = std::make_shared<Rewards>();
  reward->rewardValue = 50;

  // Runs one reward request to its end. The log is cleared first so that the checks after it see
  // this request alone.
  auto run = [&](const std::string& url) {
    m->rewardRequestUrl = url;
    log.Clear();
    m->StartCoroutine("reward", m->GiveAchievementReward("coins_5", reward));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The coroutine advances in Step, and the short sleep gives the server time to answer. After
    // ten seconds the loop gives up, so a request that hangs fails the check below instead of
    // blocking the test run.
    while (m->IsCoroutineRunning("reward") && std::chrono::steady_clock::now() < until) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(m->IsCoroutineRunning("reward"));
  };
  run(server.BaseUrl() + "/reward");
  EXPECT_EQ(posts.load(), 1);
  EXPECT_FALSE(log.Contains("error")) << "a successful request logs no error";
  run(server.BaseUrl() + "/broken");
  EXPECT_TRUE(log.Contains("500"));
  run("");
  EXPECT_TRUE(log.Contains("the reward request for \"coins_5\" was not sent"));
  // The handlers refer to posts, which is declared after the server and so destroyed before it;
  // stopping here ends the requests while it still exists.
  server.Stop();
}

}  // namespace
}  // namespace skyvane::test
