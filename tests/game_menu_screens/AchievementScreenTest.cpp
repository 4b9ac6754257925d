// The achievements screen of the main menu on the game's own achievements: the three lists, a claim that pays
// the reward's coins once (to the score server too), the reward panel, and the full reset.
#include <gtest/gtest.h>

#include "game/achievements/AchievementsManager.h"
#include "game/achievements/AchievementsModel.h"
#include "game/core/GamePreferences.h"
#include "game/frontend/DemoAchievementHandler.h"
#include "platform/ui/Text.h"
#include "tests/game_menu_screens/MenuScreensFixture.h"

namespace skyvane::test {
namespace {

// The same key serves as the achievement's id in the manager's lists, as its key in the saved map
// and as the name of its row on the screen, so one constant finds all three.
constexpr const char* kThousand = "achv_run_1000";
constexpr const char* kCoins = "achv_coins_100";

// The helpers hold no state: each call looks up the manager, the screen or the saved data afresh.
// That matters in the reset test, where the menu is loaded again and a new screen takes the old
// one's place.
class AchievementScreenTest : public MenuScreensTest {
 protected:
  static AchievementsManager* Manager() { return Hub()->_AchievementManager.Get(); }
  static DemoAchievementHandler* Screen() { return sky::FindObjectOfType<DemoAchievementHandler>(true); }
  // Progress goes in through UpdateAchievementProgress, so completion follows from the manager's
  // own rules instead of a state set by hand.
  static void Report(AchievementType type, GameplayType gameplay, float value) {
    AchievementConfig report;
    report.isIncremental = true;
    report.achievementType = type;
    report.gameplayType = gameplay;
    report.value = value;
    Manager()->UpdateAchievementProgress(report);
  }
  // A run score that completes "achv_run_1000".
  static void CompleteTheThousand() { Report(AchievementType::Score, GameplayType::None, 1000.0f); }
  // The row names of one list, in order.
  static std::vector<std::string> RowNames(const sky::Ref<sky::Transform>& content) {
    std::vector<std::string> names;
    // A null content ends the loop at once and gives an empty list, the same result as a list
    // without active rows.
    for (int i = 0; content && i < content->childCount(); ++i) {
      sky::GameObject* row = content->GetChild(i)->gameObject();
      if (row->activeSelf()) names.push_back(row->name());
    }
    return names;
  }
  static std::string RowText(const sky::Ref<sky::Transform>& content, const std::string& key) {
    // The search starts at this list's content because a row of the same name may sit in another
    // list. The content itself must not be null here.
    sky::GameObject* row = Named(key, content->gameObject());
    sky::Text* text = row ? row->GetComponentInChildren<sky::Text>(true) : nullptr;
    return text ? text->text() : "(no row)";
  }
  // Reads the preferences again on each call, so a test can compare what was saved with what the
  // manager holds in memory.
  static AchievementsModelMap Stored() {
    AchievementsModelMap stored;
    LoadStoredAchievements(GamePreferences::AchievementsKey, stored);
    return stored;
  }
  // Counts over the whole captured log, so tests take a count beforehand and compare the
  // difference.
  int CoinSends() const { return log.Count("playerdata/addcoins"); }
};

TEST_F(AchievementScreenTest, AClaimPaysTheRewardsCoinsOnceAndMovesTheRowToTheClaimedList) {
  ReachMenu();
  SignIn("p1", "Pilot");
  APIController* api = Hub()->_ApiController.Get();
  ASSERT_EQ(api->PlayerServerModel.coins, 0);
  CompleteTheThousand();
  ASSERT_EQ(Manager()->GetCompletedAchievementsList().count(kThousand), 1u);

  Click("Achievements");
  DemoAchievementHandler* screen = Screen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->isActiveAndEnabled());
  Step();
  EXPECT_TRUE(screen->achievementHeader->activeSelf());
  EXPECT_FALSE(screen->noAchievementText->activeSelf());
  EXPECT_FALSE(screen->achievementNimbrel->activeSelf());
  EXPECT_EQ(RowNames(screen->completedContent), std::vector<std::string>{kThousand});
  EXPECT_EQ(RowText(screen->completedContent, kThousand),
            "<color=#CA8942>First Thousand - <color=#A4A2A2>Score 1,000 in a run.");
  // Compared with the manager's own list, so the check does not depend on how many achievements
  // the content defines.
  EXPECT_EQ(RowNames(screen->activeContent).size(), Manager()->GetActiveAchievementsList().size());
  EXPECT_EQ(RowText(screen->activeContent, kCoins), "Pocket Money");
  EXPECT_TRUE(RowNames(screen->claimedContent).empty());

  const int sendsBefore = CoinSends();
  // Named returns the first match, so the search is limited to this row; otherwise the button of
  // another row could be pressed.
  Click("Claim", Named(kThousand, screen->completedContent->gameObject()));
  // Nothing waits between the click and these checks: the move to the claimed list, the save and
  // the payment must all be done within the frames that Click runs.
  EXPECT_EQ(Manager()->GetClaimedAchievementsList().count(kThousand), 1u);
  EXPECT_EQ(Stored().at(kThousand).achievementState, AchievementState::Claimed) << "the claim is saved at once";
  EXPECT_TRUE(RowNames(screen->completedContent).empty());
  EXPECT_EQ(RowNames(screen->claimedContent), std::vector<std::string>{kThousand});
  EXPECT_EQ(RowText(screen->claimedContent, kThousand), "First Thousand");
  ASSERT_TRUE(screen->rewardPanel->activeInHierarchy());
  EXPECT_EQ(screen->rewardCoinText->text(), "100 coins");
  EXPECT_EQ(api->PlayerServerModel.coins, 100);
  EXPECT_EQ(CoinSends(), sendsBefore + 1);
  // The score server's answer is its own count for the player: the same 100.
  ASSERT_TRUE(StepUntil([&] { return log.ContainsExact("100"); }, 5.0))
      << platform.output();
  // An answer added to the local count instead of replacing it would show 200 here.
  EXPECT_EQ(api->PlayerServerModel.coins, 100);

  // Claiming the same achievement again (a second press, a stale row) pays nothing more.
  screen->ClaimAchievement(kThousand);
  // A few frames let a delayed second payment show up before the counts are read.
  Step(3);
  EXPECT_EQ(api->PlayerServerModel.coins, 100);
  EXPECT_EQ(CoinSends(), sendsBefore + 1);

  // The reward panel's button closes it and takes its reward texts away.
  ASSERT_EQ(screen->rewardTexts.size(), 1u);
  // Limited to the reward panel because other panels of the menu have a "Close" button too.
  Click("Close", screen->rewardPanel.Get());
  EXPECT_FALSE(screen->rewardPanel->activeSelf());
  EXPECT_TRUE(screen->rewardTexts.empty());
}

TEST_F(AchievementScreenTest, NothingCompletedShowsTheEmptyStateAndTwoRewardsAreSentOneByOne) {
  ReachMenu();
  Click("Achievements");
  DemoAchievementHandler* screen = Screen();
  ASSERT_NE(screen, nullptr);
  Step();
  EXPECT_FALSE(screen->achievementHeader->activeSelf());
  EXPECT_TRUE(screen->noAchievementText->activeSelf());
  EXPECT_TRUE(screen->achievementNimbrel->activeSelf());
  EXPECT_TRUE(RowNames(screen->completedContent).empty());

  auto reward = [](int32_t value) {
    auto r = std::make_shared<Rewards>();
    r->rewardValue = value;
    return r;
  };
  APIController* api = Hub()->_ApiController.Get();
  // Nobody signs in here, so the starting coins are read instead of assumed to be zero.
  const int32_t coins = api->PlayerServerModel.coins;
  const int sendsBefore = CoinSends();
  // Called directly with two rewards: 10 + 20 raises the coins by 30 in two sends, while the
  // single text is overwritten and ends at the second value.
  screen->ShowRewardPanel({reward(10), reward(20)});
  EXPECT_EQ(screen->rewardCoinText->text(), "20 coins") << "the last reward's text stays";
  EXPECT_EQ(api->PlayerServerModel.coins, coins + 30);
  EXPECT_EQ(CoinSends(), sendsBefore + 2);
  EXPECT_TRUE(screen->rewardPanel->activeInHierarchy());
}

TEST_F(AchievementScreenTest, TheResetPutsEveryAchievementBackAndReloadsTheMenuASecondLater) {
  ReachMenu();
  CompleteTheThousand();
  // The claim goes straight to the manager, so the screen first opens with the achievement already
  // claimed. Together with the 40 coins reported next, the reset has both a claim and partial
  // progress to clear.
  Manager()->AddClaimedAchievements(kThousand);
  Report(AchievementType::Gameplay, GameplayType::CoinPickup, 40.0f);
  ASSERT_EQ(Stored().at(kThousand).achievementState, AchievementState::Claimed);

  Click("Achievements");
  // This pointer must not be dereferenced once the menu has reloaded; after that it serves only
  // for comparison with the new screen.
  DemoAchievementHandler* screen = Screen();
  ASSERT_NE(screen, nullptr);
  Step();
  // Taken before the click, which itself runs three frames, 3/60 = 0.05 s; the 0.1 s tolerance
  // further down has room for that.
  const float pressedAt = sky::Time::time();
  Click("Reset", screen->gameObject());
  for (const AchievementPtr& a : Manager()->defaultAchievements) {
    SCOPED_TRACE(a->achievementID);
    EXPECT_EQ(a->achievementState, AchievementState::Active);
    EXPECT_EQ(a->currentScore, 0.0f);
    EXPECT_EQ(a->initialScore, 0.0f);
  }
  // With equal sizes and no claimed entries, each default achievement is back in the active list.
  EXPECT_EQ(Manager()->GetActiveAchievementsList().size(), Manager()->defaultAchievements.size());
  EXPECT_TRUE(Manager()->GetClaimedAchievementsList().empty());
  for (const auto& [key, saved] : Stored()) {
    SCOPED_TRACE(key);
    EXPECT_EQ(saved.achievementState, AchievementState::Active);
    EXPECT_EQ(saved.currentScore, 0.0f);
  }

  // The menu comes back a second later, with a screen of its own.
  ASSERT_TRUE(StepUntil([&] { return Screen() && Screen() != screen; }, 3.0));
  EXPECT_NEAR(sky::Time::time() - pressedAt, 1.0f, 0.1f);
  EXPECT_EQ(sky::SceneManager::GetActiveScene().name(), kMenu);

  // The next save writes what the reset left, not the claim the save still remembered from before it.
  Report(AchievementType::Gameplay, GameplayType::CoinPickup, 100.0f);
  // Finding this completion in the saved data proves that a save took place after the reset, which
  // is what gives the next check its meaning.
  ASSERT_EQ(Stored().at(kCoins).achievementState, AchievementState::Completed);
  EXPECT_EQ(Stored().at(kThousand).achievementState, AchievementState::Active);
  EXPECT_EQ(Manager()->GetActiveAchievementsList().count(kThousand), 1u);
}

}  // namespace
}  // namespace skyvane::test
