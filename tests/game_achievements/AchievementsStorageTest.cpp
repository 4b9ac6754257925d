// Achievement progress across program runs: the store made from the authored list on the first run, the
// exact stored text, saves on progress, completion and claiming, what the manager reads back after a restart,
// and stored text that cannot be read.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/EventManager.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/SqlitePrefsBackend.h"
#include "tests/game_achievements/AchievementsFixture.h"

namespace skyvane::test {
namespace {

using sky::PlayerPrefs;

// Checks what of the achievement progress reaches the preferences store, when it gets there, and
// what a later program run makes of it. The tests define assets, start the manager together with
// the scene's save, send reports and compare the stored JSON text. Restart then drops the engine
// and closes the store, so whatever comes back was read from disk. Pointers to the manager and the
// save do not outlive a Restart and have to be taken again from the next start.
class AchievementsStorageTest : public AchievementsTest {};

TEST_F(AchievementsStorageTest, FirstRunStoresOneRecordPerKeyOfTheAuthoredListWithWholeScoresWrittenAsFloats) {
  Define("coins_120", R"("gameplayType": 1, "scoreToAchieve": 500, "currentScore": 120)");
  // A completed achievement is stored too. Its score of 0.1 shows that a fraction is written in
  // short form, without the extra digits a float widened to double would bring.
  Define("avoid_done", R"("gameplayType": 7, "achievementState": 1, "currentScore": 0.1)");
  // A second asset under a key already listed: the first definition of a key wins.
  WriteContent("resources/coins_copy.json",
               R"({"type": "Achievements", "achievementID": "coins_120", "currentScore": 999})");
  AchievementsManager* m = StartWithSave();
  // The store was already made when the manager and the save started, so the records are cleared
  // and saved again to build it from a list with a repeated key.
  save->achievements.push_back(Def("coins_copy"));
  save->totalSavedAchievements.clear();
  save->SaveCurrentData();

  // Records are ordered by key and not by definition, so avoid_done comes first although it was
  // defined second.
  const std::string expected =
      R"({"avoid_done":{"achievementID":"avoid_done","achievementState":1,"currentScore":0.1},)"
      R"("coins_120":{"achievementID":"coins_120","achievementState":0,"currentScore":120.0}})";
  EXPECT_EQ(Stored(), expected);
  EXPECT_TRUE(log.ContainsExact(expected)) << "the new store is also written to the log";
  EXPECT_EQ(m->achievementSave.Get(), save) << "the save registers with the manager";
  // Three assets but two keys; the copy's score of 999 was dropped.
  ASSERT_EQ(save->totalSavedAchievements.size(), 2u);
  EXPECT_FLOAT_EQ(save->totalSavedAchievements.at("coins_120").currentScore, 120.0f);
}

TEST_F(AchievementsStorageTest, ProgressCompletionAndClaimsSurviveARestartAndCountingResumesFromTheStoredScore) {
  Define("coins_total", R"("gameplayType": 1, "scoreToAchieve": 1000)");
  Define("coins_live", R"("gameplayType": 1, "scoreToAchieve": 1000, "saveInGameplay": true)");
  Define("avoid_2", R"("gameplayType": 7, "scoreToAchieve": 2)");
  AchievementsManager* m = StartWithSave();
  // Both coin achievements count to 40 in memory. Neither changes the stored text yet.
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 40, false));
  EXPECT_NE(Stored().find(R"("coins_live":{"achievementID":"coins_live","achievementState":0,"currentScore":0.0})"),
            std::string::npos)
      << "progress waits in memory for a moment that matters";
  EventManager::InvokeOnGameOver();
  EXPECT_NE(Stored().find(R"("coins_live":{"achievementID":"coins_live","achievementState":0,"currentScore":40.0})"),
            std::string::npos)
      << "written when the run ends";
  EXPECT_NE(Stored().find(R"("coins_total":{"achievementID":"coins_total","achievementState":0,"currentScore":0.0})"),
            std::string::npos)
      << "not saved while open";
  m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  // The second report reaches the target of 2 and completes avoid_2. Claiming it then stores state
  // 2.
  m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  m->ClaimAchievement("avoid_2");
  EXPECT_NE(Stored().find(R"("avoid_2":{"achievementID":"avoid_2","achievementState":2,"currentScore":2.0})"),
            std::string::npos);

  Restart();
  // The old manager went with the old engine, so the pointer is replaced before it is used again.
  m = StartWithSave();
  EXPECT_EQ(m->GetClaimedAchievementsList().count("avoid_2"), 1u);
  // The achievement was the sole member of its group, so the group itself is missing and not
  // merely empty.
  EXPECT_EQ(m->testAcheivements.scoreAchievements.count("AvoidObstacle"), 0u) << "claimed: in no group";
  EXPECT_FLOAT_EQ(Score("coins_total"), 0) << "progress without saveInGameplay is kept only on completion";
  EXPECT_FLOAT_EQ(Def("coins_live")->initialScore, 40);
  m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 7, false));
  // The start takes 40 from the store as the baseline, and the new run's count of 7 is added to
  // it. For coins_total nothing was stored, so it counts from 0.
  EXPECT_FLOAT_EQ(Score("coins_live"), 47) << "this run's coins add to the progress stored at start";
  EXPECT_FLOAT_EQ(Score("coins_total"), 7);
}

TEST_F(AchievementsStorageTest, StoredTextThatCannotBeReadIsKeptAsideAndProgressStartsFromTheDefinitions) {
  // The damage goes from the outside in: text that is not JSON, a list in place of the map, a
  // record that is a number, a state the reader refuses, a score that is text, and an ID that is a
  // number. One bad record makes the whole text unreadable.
  const std::string bad[] = {
      "{not json",
      "[1, 2]",
      R"({"coins": 5})",
      R"({"coins": {"achievementID": "coins", "achievementState": 7, "currentScore": 1.0}})",
      R"({"coins": {"achievementID": "coins", "achievementState": 0, "currentScore": "lots"}})",
      R"({"coins": {"achievementID": 12, "achievementState": 0, "currentScore": 1.0}})",
  };
  Define("coins", R"("gameplayType": 1, "scoreToAchieve": 100, "currentScore": 40)");
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i]);
    Restart();
    // Also removes the text the previous case put aside; otherwise this one would be kept under a
    // numbered key and the check below would read the wrong text.
    PlayerPrefs::DeleteAll();
    // Has to be in place before the start, since that is when the store is read.
    PlayerPrefs::SetString(GamePreferences::AchievementsKey, bad[i]);
    log.Clear();
    // The manager and the scene's save may start in either order; each case is tried both ways.
    AchievementsManager* m = nullptr;
    if (i % 2 == 0) {
      m = StartWithSave();
    } else {
      // Here the manager starts and runs a frame before a save exists. The save is then added by
      // hand, with the same definition in its list.
      m = StartManager();
      sky::GameObject::Create("AchievementsSave")->AddComponent<AchievementsSave>()->achievements.push_back(Def("coins"));
      Step();
    }
    EXPECT_TRUE(log.Contains("is unreadable"));
    EXPECT_EQ(PlayerPrefs::GetString("AchievementsSaveData.unreadable"), bad[i]) << "the damaged text is not lost";
    // The 40 comes from the definition, not from the 1.0 or 5 in the damaged texts.
    EXPECT_FLOAT_EQ(Score("coins"), 40);
    EXPECT_EQ(m->GetActiveAchievementsList().count("coins"), 1u);
    EXPECT_EQ(Stored(), R"({"coins":{"achievementID":"coins","achievementState":0,"currentScore":40.0}})")
        << "a fresh store from the definitions";
  }
}

TEST_F(AchievementsStorageTest, SecondUnreadableTextDoesNotOverwriteTheFirstOneKeptAside) {
  Define("coins", R"("gameplayType": 1, "scoreToAchieve": 100)");
  PlayerPrefs::SetString(GamePreferences::AchievementsKey, "{first");
  StartWithSave();
  Restart();
  // Overwrites the fresh store that the first start made, so the next start meets damaged text
  // again while the first copy is still kept.
  PlayerPrefs::SetString(GamePreferences::AchievementsKey, "{second");
  StartWithSave();
  EXPECT_EQ(PlayerPrefs::GetString("AchievementsSaveData.unreadable"), "{first");
  EXPECT_EQ(PlayerPrefs::GetString("AchievementsSaveData.unreadable.1"), "{second");
}

TEST_F(AchievementsStorageTest, AchievementsAddedAfterTheStoreWasMadeAreStoredTooButStrangersAreNot) {
  Define("old", R"("gameplayType": 1, "scoreToAchieve": 100)");
  Define("added_later", R"("gameplayType": 7, "scoreToAchieve": 1)");
  // A store that knows one of the two keys. The score is written as 12 without a decimal point and
  // must still be read as a float.
  PlayerPrefs::SetString(GamePreferences::AchievementsKey,
                         R"({"old": {"achievementID": "old", "achievementState": 0, "currentScore": 12}})");
  AchievementsManager* m = StartWithSave();
  EXPECT_FLOAT_EQ(Score("old"), 12);
  // The single report reaches the target of 1, so the completion is saved for a key the loaded
  // text did not contain.
  m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  EXPECT_NE(Stored().find(R"("added_later":{"achievementID":"added_later","achievementState":1,"currentScore":1.0})"),
            std::string::npos)
      << "its completion is kept, so it does not complete again in every program run";

  // Saving one the store has no record of changes no record but still rewrites the whole map.
  const std::string before = Stored();
  // The stored text is replaced behind the save's back. If Flush wrote nothing, "{}" would remain,
  // so the comparison below proves that the whole map was written again from memory.
  PlayerPrefs::SetString(GamePreferences::AchievementsKey, "{}");
  Achievements stranger;
  stranger.achievementID = "stranger";
  stranger.currentScore = 5;
  // The key is in no authored list, so no record is made for it, but the call still leaves
  // something to flush.
  save->SaveAchievement(stranger);
  save->Flush();
  EXPECT_EQ(Stored(), before);
}

// Counts what reaches the store, over a real store.
class CountingPrefs : public sky::IPrefsBackend {
 public:
  explicit CountingPrefs(std::unique_ptr<sky::IPrefsBackend> inner) : inner_(std::move(inner)) {}
  int32_t GetInt(std::string_view k, int32_t d) override { return inner_->GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return inner_->GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override { return inner_->GetString(k, d); }
  void SetInt(std::string_view k, int32_t v) override { inner_->SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { inner_->SetFloat(k, v); }
  // Counts string writes alone, because the achievement map is stored as one string.
  void SetString(std::string_view k, std::string_view v) override {
    ++writes;
    inner_->SetString(k, v);
  }
  bool HasKey(std::string_view k) override { return inner_->HasKey(k); }
  void DeleteKey(std::string_view k) override { inner_->DeleteKey(k); }
  void DeleteAll() override { inner_->DeleteAll(); }
  // This is the save the caller waits for, so its counter has to stay at 0 throughout the test.
  bool Save() override {
    ++framesWaitingForDisk;
    return inner_->Save();
  }
  void SaveInBackground() override {
    ++backgroundSaves;
    inner_->SaveInBackground();
  }
  int writes = 0, backgroundSaves = 0, framesWaitingForDisk = 0;

 private:
  std::unique_ptr<sky::IPrefsBackend> inner_;
};

// Progress comes many times a second in play: it must cost the frame nothing, and reach the store at the moments
// a player can leave the game from, without the frame waiting for the disk.
TEST_F(AchievementsStorageTest, ProgressIsWrittenAtTheMomentsThatMatterNeverOnEveryReport) {
  Define("coins_live", R"("gameplayType": 1, "scoreToAchieve": 100000, "saveInGameplay": true)");
  Define("avoid_3", R"("gameplayType": 7, "scoreToAchieve": 3)");
  struct Moment {
    const char* what;
    std::function<void(AchievementsSave&)> happen;
  };
  const Moment moments[] = {
      {"the run ends", [](AchievementsSave&) { EventManager::InvokeOnGameOver(); }},
      {"the game pauses", [this](AchievementsSave&) {
         // The save notices the pause during a frame with a time scale of 0, hence the Step
         // between the two settings.
         sky::Time::set_timeScale(0.0f);
         Step();
         sky::Time::set_timeScale(1.0f);
       }},
      {"the window loses focus", [](AchievementsSave& s) { s.OnApplicationFocus(false); }},
      {"the app is paused", [](AchievementsSave& s) { s.OnApplicationPause(true); }},
      {"the app quits", [](AchievementsSave& s) { s.OnApplicationQuit(); }},
      {"the scene goes", [this](AchievementsSave& s) {
         // The save writes as it is destroyed, and the Step lets the destruction happen.
         // Afterwards the fixture's save pointer is stale until the next Restart and start set it
         // anew.
         sky::Destroy(s.gameObject());
         Step();
       }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.what);
    Restart();
    PlayerPrefs::DeleteAll();
    // Restart has closed the store, so it can be opened again here behind the counter. It is the
    // same file the next program run reads, which lets the check after the second Restart find the
    // progress.
    auto counting = std::make_unique<CountingPrefs>(
        sky::SqlitePrefsBackend::Open(sky::UserDataDirectory() / "prefs.db"));
    // Taken before the ownership moves to PlayerPrefs; the pointer is good until the next Restart
    // closes the store.
    CountingPrefs* prefs = counting.get();
    PlayerPrefs::SetBackend(std::move(counting));
    AchievementsManager* m = StartWithSave();
    // Starting writes the store by itself, so the counts are taken after it and compared as
    // differences.
    const int writesAtStart = prefs->writes, savesAtStart = prefs->backgroundSaves;

    for (int report = 0; report < 600; ++report) {
      m->UpdateAchievementProgress(Report(GameplayType::CoinPickup, 1, true));
      // A frame runs at every sixtieth report, ten in all, to show that passing frames do not
      // trigger a write either.
      if (report % 60 == 0) Step();
    }
    EXPECT_EQ(prefs->writes, writesAtStart) << "no write for a report";
    EXPECT_EQ(prefs->backgroundSaves, savesAtStart);
    EXPECT_TRUE(save->HasUnsavedProgress());

    moment.happen(*save);
    // The 600 reports end up in a single write, which holds the latest score and not the steps
    // towards it.
    EXPECT_EQ(prefs->writes, writesAtStart + 1) << "one write of the whole map";
    EXPECT_EQ(prefs->backgroundSaves, savesAtStart + 1) << "made durable off the frame";
    EXPECT_EQ(prefs->framesWaitingForDisk, 0);
    EXPECT_NE(Stored().find(R"("coins_live":{"achievementID":"coins_live","achievementState":0,"currentScore":600.0})"),
              std::string::npos)
        << Stored();

    // Goes through the real store without the counter, so the 600 is read from disk and not from
    // the wrapper.
    Restart();
    StartWithSave();
    EXPECT_FLOAT_EQ(Def("coins_live")->initialScore, 600) << "the next program run resumes from it";
  }

  // A completion is written at once: it must not come back in the next program run however the game ends.
  Restart();
  PlayerPrefs::DeleteAll();
  AchievementsManager* m = StartWithSave();
  // The third report reaches the target of 3. No moment from the table above follows, so the write
  // can come from the completion alone.
  for (int i = 0; i < 3; ++i) m->UpdateAchievementProgress(Report(GameplayType::AvoidObstacle, 1, true));
  // The completion's own write has also cleared the mark for unsaved progress.
  EXPECT_FALSE(save->HasUnsavedProgress());
  EXPECT_NE(Stored().find(R"("avoid_3":{"achievementID":"avoid_3","achievementState":1,"currentScore":3.0})"),
            std::string::npos);
}

}  // namespace
}  // namespace skyvane::test
