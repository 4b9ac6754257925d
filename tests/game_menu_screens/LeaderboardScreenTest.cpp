// The leaderboard panel of the main menu: the "Endless" tab from the gaming platform's rankings and the race tab
// from the score server's list, both as the real local platform server answers, rebuilt on every opening and
// never holding rows of an answer that came too late.
#include <gtest/gtest.h>

#include "game/backend/EventLogger.h"
#include "game/backend/LeaderBoardManager.h"
#include "game/frontend/LeaderBoardUIController.h"
#include "game/identity/SSOHelper.h"
#include "platform/ui/Text.h"
#include "tests/game_menu_screens/MenuScreensFixture.h"

namespace skyvane::test {
namespace {

class LeaderboardScreenTest : public MenuScreensTest {
 protected:
  static LeaderBoardUIController* FindPanel() { return sky::FindObjectOfType<LeaderBoardUIController>(true); }

  // The texts of each row under `root`, in order: "rank|name|figure..." for every active row.
  static std::vector<std::string> Rows(sky::Transform* root) {
    std::vector<std::string> rows;
    for (int i = 0; root && i < root->childCount(); ++i) {
      sky::GameObject* row = root->GetChild(i)->gameObject();
      if (!row->activeSelf() || row->name().rfind(" LB at (", 0) != 0) continue;
      std::string line;
      for (sky::Text* t : row->GetComponentsInChildren<sky::Text>(true)) line += (line.empty() ? "" : "|") + t->text();
      rows.push_back(line);
    }
    return rows;
  }
  // Rows still in the scene under `root`, shown or not, that have not been destroyed yet.
  static int RowObjects(sky::Transform* root) {
    int n = 0;
    for (int i = 0; root && i < root->childCount(); ++i) n += root->GetChild(i)->gameObject()->name().rfind(" LB at (", 0) == 0;
    return n;
  }

  // The top lists the game reads from the connected score server at start, as a guest.
  void WaitForRaceList() {
    LeaderBoardManager* board = Hub()->_leaderBoardManager.Get();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !board->multiplayerLeaderBoardItemsList.empty(); })) << platform.output();
  }
  void SeedServer() {
    PostRun("p1", "Pilot", 25);
    PostRun("p2", "Racer", 40);
    PostRun("p3", "Drifter", 12);
    PostRun("p1", "Pilot", 31);
    PostRaces("p2", "Racer", 3, 4);
    PostRaces("p1", "Pilot", 1, 2);
  }
  int RankingAnswers() const { return log.Count(EventLogger::kRankingUpdateText); }
  // The platform has told the game its id, so opening the panel asks for the rankings at once.
  void WaitForGameInfo() {
    SSOHelper* identity = SSOHelper::Instance();
    ASSERT_NE(identity, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !identity->gameInfo.payload.id.empty(); })) << platform.output();
  }
};

TEST_F(LeaderboardScreenTest, TheMenuButtonOpensBothTabsFilledFromThePlatformServer) {
  SeedServer();
  ReachMenu();
  WaitForRaceList();
  LeaderBoardUIController* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_FALSE(panel->gameObject()->activeSelf());

  const int answers = RankingAnswers();
  Click("Leaderboards");
  ASSERT_TRUE(panel->gameObject()->activeInHierarchy());
  EXPECT_TRUE(panel->endlessObj->activeSelf()) << "the Endless tab comes first";
  EXPECT_FALSE(panel->MPObj->activeSelf());
  ASSERT_TRUE(StepUntil([&] { return RankingAnswers() > answers; })) << platform.output();
  Step();
  EXPECT_EQ(Rows(panel->endlessRootTransform.Get()),
            (std::vector<std::string>{"1|Racer|40", "2|Pilot|31", "3|Drifter|12"}));
  EXPECT_EQ(Rows(panel->multiplayerRootTransform.Get()), (std::vector<std::string>{"1|Racer|3|4", "2|Pilot|1|2"}))
      << "built at once from the score server's list";

  Click("RaceTab");
  EXPECT_FALSE(panel->endlessObj->activeSelf());
  EXPECT_TRUE(panel->MPObj->activeSelf());
  Click("EndlessTab");
  EXPECT_TRUE(panel->endlessObj->activeSelf());

  // Closing destroys the rows; opening again rebuilds them once, from a fresh answer.
  Click("Close", panel->gameObject());
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(RowObjects(panel->endlessRootTransform.Get()), 0);
  EXPECT_EQ(RowObjects(panel->multiplayerRootTransform.Get()), 0);
  PostRun("p4", "Comet", 99);
  const int before = RankingAnswers();
  Click("Leaderboards");
  ASSERT_TRUE(StepUntil([&] { return RankingAnswers() > before; }));
  Step();
  EXPECT_EQ(Rows(panel->endlessRootTransform.Get()),
            (std::vector<std::string>{"1|Comet|99", "2|Racer|40", "3|Pilot|31", "4|Drifter|12"}));
  EXPECT_EQ(RowObjects(panel->multiplayerRootTransform.Get()), 2);
}

TEST_F(LeaderboardScreenTest, RowsBelongToTheLatestRequestOnly) {
  SeedServer();
  ReachMenu();
  WaitForGameInfo();
  LeaderBoardUIController* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  sky::Transform* rows = panel->endlessRootTransform.Get();

  // Closed before the answer came: the answer makes no rows in the closed panel.
  int before = RankingAnswers();
  panel->gameObject()->SetActive(true);
  panel->gameObject()->SetActive(false);
  ASSERT_TRUE(StepUntil([&] { return RankingAnswers() > before; }));
  Step();
  EXPECT_EQ(RowObjects(rows), 0);

  // Opened, closed and opened again before either answer came: one set of rows, from the second request.
  before = RankingAnswers();
  panel->gameObject()->SetActive(true);
  panel->gameObject()->SetActive(false);
  panel->gameObject()->SetActive(true);
  ASSERT_TRUE(StepUntil([&] { return RankingAnswers() >= before + 2; }));
  Step(2);
  EXPECT_EQ(Rows(rows).size(), 3u);
  EXPECT_EQ(RowObjects(rows), 3);

  // The same answer delivered twice replaces the rows instead of doubling them.
  LeaderboardRank again;
  again.payload.data = {{5, std::string("Solo"), std::nullopt, 5, 1}};
  panel->SetLeader(again);
  panel->SetLeader(again);
  Step();
  EXPECT_EQ(Rows(rows), (std::vector<std::string>{"1|Solo|5"}));
}

// The menu shows as soon as the start-up content is there, which can be before the platform has told the game
// its id: a panel opened then fills once the id is known, not never.
TEST_F(LeaderboardScreenTest, APanelOpenedBeforeTheGameIsKnownFillsOnceItIs) {
  SeedServer();
  ReachMenu();
  WaitForGameInfo();
  SSOHelper* identity = SSOHelper::Instance();
  LeaderBoardUIController* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  const std::string id = identity->gameInfo.payload.id;
  identity->gameInfo.payload.id.clear();
  const int before = RankingAnswers();
  panel->gameObject()->SetActive(true);
  Step(30);
  EXPECT_EQ(RankingAnswers(), before) << "nothing to ask for without the game's id";
  identity->gameInfo.payload.id = id;
  ASSERT_TRUE(StepUntil([&] { return RankingAnswers() > before; }));
  Step();
  EXPECT_EQ(Rows(panel->endlessRootTransform.Get()),
            (std::vector<std::string>{"1|Racer|40", "2|Pilot|31", "3|Drifter|12"}));
}

TEST_F(LeaderboardScreenTest, EndlessRowsGoByRankAndShowEachEntrysOwnRank) {
  ReachMenu();
  LeaderBoardUIController* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  const int before = RankingAnswers();
  panel->gameObject()->SetActive(true);
  // The server's own (empty) answer first, so that it cannot replace a case's rows.
  ASSERT_TRUE(StepUntil([&] { return RankingAnswers() > before; }));
  struct Case {
    const char* what;
    std::vector<TopRankeddashboard> entries;
    std::vector<std::string> rows;
    std::vector<std::string> names;  // the row objects' names, in order
  };
  auto entry = [](int rank, std::optional<std::string> name, int best) {
    return TopRankeddashboard{best, std::move(name), std::nullopt, best, rank};
  };
  const Case cases[] = {
      {"in any order", {entry(3, "C", 10), entry(1, "A", 30), entry(2, "B", 20)}, {"1|A|30", "2|B|20", "3|C|10"},
       {" LB at (0)", " LB at (1)", " LB at (2)"}},
      {"a nameless entry leaves no row and no gap in the ranks shown",
       {entry(2, std::nullopt, 20), entry(1, "A", 30), entry(3, "C", 10)}, {"1|A|30", "3|C|10"},
       {" LB at (0)", " LB at (2)"}},
      {"equal ranks keep their order", {entry(1, "First", 9), entry(1, "Second", 9)}, {"1|First|9", "1|Second|9"},
       {" LB at (0)", " LB at (1)"}},
      {"an empty answer", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LeaderboardRank rank;
    rank.payload.data = c.entries;
    panel->SetLeader(rank);
    Step();
    EXPECT_EQ(Rows(panel->endlessRootTransform.Get()), c.rows);
    std::vector<std::string> names;
    for (const auto& row : panel->listOfEndlessItems) names.push_back(row->gameObject()->name());
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(LeaderboardScreenTest, OpeningPlaysTheClickOnceAndAnEmptyRaceListGivesAnEmptyTab) {
  ReachMenu();
  LeaderBoardUIController* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  audio->ClearRecords();
  panel->gameObject()->SetActive(true);
  size_t clicks = 0;
  for (const sky::AudioPlayRecord& r : audio->records()) clicks += r.kind == sky::AudioPlayRecord::Kind::Play && r.oneShot;
  EXPECT_EQ(clicks, 1u);
  EXPECT_TRUE(panel->endlessObj->activeSelf());
  EXPECT_TRUE(panel->listOfMultiplayerItems.empty()) << "nobody has raced yet";
  EXPECT_EQ(RowObjects(panel->multiplayerRootTransform.Get()), 0);
}

}  // namespace
}  // namespace skyvane::test
