// The device's preferences behind their named operations, and the save record: created on the first frame,
// merged on every save, kept across restarts, and never lost when the stored text turns out unreadable.
#include <gtest/gtest.h>

#include <limits>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SaveData.h"
#include "tests/game_sound_save/SoundSaveFixture.h"

namespace skyvane {
namespace {

using sky::PlayerPrefs;

// Runs SaveData and GamePreferences against the real preferences store and compares the raw stored
// text as well as the values in memory. A typical test puts text or settings in the store, has
// PlaceSaveData instantiate a prefab carrying the key, steps one frame so the component loads,
// then saves a Record and reads the result back. The object registers with the GameController as
// it wakes, so one run of the engine holds a single save-data object. Restart destroys the engine
// and closes the store; pointers obtained before it are dead, and the object has to be placed
// again.
class SaveDataTest : public test::SoundSaveTest {
 protected:
  // A save-data object as a scene would place it, with its key set on the object.
  SaveData* PlaceSaveData(const std::string& key = "Slot") {
    // The key is spliced into the JSON as it is, so it must not contain a quote or a backslash.
    WriteContent("prefabs/SaveData.json",
                 R"({"name": "SaveData", "components": [{"type": "SaveData", "savedDataString": ")" + key + R"("}]})");
    sky::GameObject* go = sky::Instantiate(sky::Resources::LoadPrefab("SaveData"));
    // Null when the prefab could not be made. The object has already woken here, but its first
    // frame has not run, which is what the tests about early access rely on.
    return go ? go->GetComponent<SaveData>() : nullptr;
  }
  static SaveModel Record(int32_t coins, int32_t gems, float score) {
    SaveModel m;
    m.coins = coins;
    m.gems = gems;
    m.score = score;
    return m;
  }
};

// The toggles are stored the other way round from their names: 0 or a missing key reads as true,
// anything else as false. That is why a store with no keys gives true for music, sound and
// consent.
TEST_F(SaveDataTest, AFreshInstallHasEverySettingOnAndEverythingStillToDo) {
  EXPECT_TRUE(GamePreferences::IsMusicOn());
  EXPECT_TRUE(GamePreferences::IsSoundOn());
  EXPECT_TRUE(GamePreferences::HasConsent()) << "the consent screen shows";
  EXPECT_EQ(PlayerPrefs::GetInt(GamePreferences::TutorialKey, 0), 0) << "the tutorial runs";
  EXPECT_EQ(GamePreferences::GetSelectedNFT(), "");

  GamePreferences::SetMusic(1);
  GamePreferences::SetSound(1);
  GamePreferences::SetConsent(1);
  GamePreferences::SetSelectedNFT("QUILLO");
  // The default of -1 is not a value the test stores, so a key that was never written cannot pass
  // for a 1.
  EXPECT_EQ(PlayerPrefs::GetInt("Music", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Sound", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Consent", -1), 1);
  // Closing the store drops what it holds in memory, so the getters below show what reached the
  // device's files.
  Restart();
  EXPECT_FALSE(GamePreferences::IsMusicOn());
  EXPECT_FALSE(GamePreferences::IsSoundOn());
  EXPECT_FALSE(GamePreferences::HasConsent());
  EXPECT_EQ(GamePreferences::GetSelectedNFT(), "QUILLO");

  GamePreferences::SetMusic(0);
  EXPECT_TRUE(GamePreferences::IsMusicOn());
  GamePreferences::SetMusic(7);
  EXPECT_FALSE(GamePreferences::IsMusicOn()) << "only 0 means on";
}

TEST_F(SaveDataTest, FirstFrameStoresAnEmptyRecordWhenTheDeviceHasNone) {
  SaveData* save = PlaceSaveData("Slot");
  ASSERT_NE(save, nullptr);
  // Registration with the hub and the move to the persistent scene happen on waking, before any
  // Step.
  EXPECT_EQ(GameController::Instance()->_saveDataManager.Get(), save);
  EXPECT_EQ(save->gameObject()->scene().name(), "DontDestroyOnLoad");
  EXPECT_FALSE(PlayerPrefs::HasKey("Slot")) << "nothing is read or written before the first frame";
  Step();
  ASSERT_TRUE(save->savedState.has_value());
  // The text is compared exactly: keys in the order coins, gems, score, no spaces, and a whole
  // score still written with its decimal point.
  EXPECT_EQ(PlayerPrefs::GetString("Slot"), R"({"coins":0,"gems":0,"score":0.0})");
}

TEST_F(SaveDataTest, SavesAddCoinsAndGemsKeepTheBestScoreAndOutliveARestart) {
  SaveData* save = PlaceSaveData();
  Step();
  // Coins and gems are added, the score is a maximum: 120 + 30 = 150, 1 + 2 = 3, and 300 does not
  // replace 500.
  save->SaveGameData(Record(120, 1, 500.0f));
  save->SaveGameData(Record(30, 2, 300.0f));
  EXPECT_EQ(PlayerPrefs::GetString("Slot"), R"({"coins":150,"gems":3,"score":500.0})");
  // A save with no coins or gems still raises the best score, as 845.5 beats 500, and leaves the
  // totals alone.
  save->SaveGameData(Record(0, 0, 845.5f));
  EXPECT_EQ(PlayerPrefs::GetString("Slot"), R"({"coins":150,"gems":3,"score":845.5})");

  Restart();
  save = PlaceSaveData();
  ASSERT_NE(save, nullptr) << "a new run of the app registers a save-data service again";
  Step();
  ASSERT_TRUE(save->savedState.has_value());
  EXPECT_EQ(save->savedState->coins, 150);
  EXPECT_EQ(save->savedState->gems, 3);
  EXPECT_FLOAT_EQ(save->savedState->score, 845.5f);
  // 150 plus the largest int32 does not fit in 32 bits, so the sum must be capped rather than wrap
  // to a negative balance.
  save->SaveGameData(Record(std::numeric_limits<int32_t>::max(), 0, 10.0f));
  EXPECT_EQ(save->savedState->coins, std::numeric_limits<int32_t>::max()) << "a huge total stops at the top";
  EXPECT_FLOAT_EQ(save->savedState->score, 845.5f);
}

TEST_F(SaveDataTest, ARecordWrittenByHandWithSpacesAndMissingKeysLoads) {
  PlayerPrefs::SetString("Slot", R"({"coins": 120, "score": 845.5})");
  SaveData* save = PlaceSaveData();
  Step();
  ASSERT_TRUE(save->savedState.has_value());
  EXPECT_EQ(save->savedState->coins, 120);
  // A missing gems key counts as 0. The next test shows that coins and score have no such
  // leniency.
  EXPECT_EQ(save->savedState->gems, 0);
  EXPECT_FLOAT_EQ(save->savedState->score, 845.5f);
  EXPECT_EQ(PlayerPrefs::GetString("Slot"), R"({"coins": 120, "score": 845.5})") << "loading alone writes nothing";
}

TEST_F(SaveDataTest, AnUnreadableRecordIsKeptAsideAndAnEmptyOneTakesItsPlace) {
  // Each text breaks one rule. 3000000000 is above the int32 limit of 2147483647, and 1e300 is
  // above the largest float, about 3.4e38.
  const std::string bad[] = {
      "coins=120",                 // not JSON
      "[120, 0, 845.5]",           // not an object
      R"({"coins": "many", "score": 1})",      // wrong type
      R"({"coins": 3000000000, "score": 1})",  // does not fit a 32-bit count
      R"({"coins": 1, "gems": 2.5, "score": 1})",  // not whole
      R"({"coins": 1, "score": true})",        // wrong type
      R"({"coins": 0, "score": 1e300})",  // beyond a float
      R"({"coinz": 120, "gems": 0, "score": 845.5})",  // the balance's key damaged: not a balance of 0
      R"({"coins": 120, "gems": 0})",                   // the best score missing
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i]);
    // The restart must come first: with the previous entry's object still registered, the new one
    // would remove itself as a duplicate. DeleteAll then frees the "Slot.unreadable" name, so this
    // entry's text is kept under it and not under a numbered one.
    Restart();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("Slot", bad[i]);
    log.Clear();
    SaveData* save = PlaceSaveData();
    Step();
    ASSERT_TRUE(save->savedState.has_value());
    EXPECT_EQ(save->savedState->coins, 0);
    EXPECT_EQ(PlayerPrefs::GetString("Slot"), R"({"coins":0,"gems":0,"score":0.0})");
    EXPECT_EQ(PlayerPrefs::GetString("Slot.unreadable"), bad[i]) << "the damaged text is not lost";
    EXPECT_TRUE(log.Contains("The save record under \"Slot\" is unreadable"));
    save->SaveGameData(Record(5, 0, 1.0f));
    EXPECT_EQ(save->savedState->coins, 5) << "the next save has a record to add to";
  }

  // A second damaged record does not overwrite the first one kept aside.
  Restart();
  // There is no DeleteAll this time, so "Slot.unreadable" still holds the last entry of the list
  // and the new text has to go to the next free name.
  PlayerPrefs::SetString("Slot", "{broken again");
  PlaceSaveData();
  Step();
  EXPECT_EQ(PlayerPrefs::GetString("Slot.unreadable"), R"({"coins": 120, "gems": 0})");
  EXPECT_EQ(PlayerPrefs::GetString("Slot.unreadable.1"), "{broken again");
}

TEST_F(SaveDataTest, ASaveBeforeTheFirstFrameAddsToTheStoredRecord) {
  PlayerPrefs::SetString("Slot", R"({"coins":40,"gems":0,"score":90.0})");
  SaveData* save = PlaceSaveData();
  // Saving before the first frame has to load the stored record first: 40 + 10 = 50 coins, and the
  // best score stays 90 because 50 is lower. Starting from an empty record would lose the 40
  // coins.
  save->SaveGameData(Record(10, 0, 50.0f));
  EXPECT_EQ(PlayerPrefs::GetString("Slot"), R"({"coins":50,"gems":0,"score":90.0})");
  Step();
  EXPECT_EQ(save->savedState->coins, 50) << "the first frame does not read the record over again";
}

TEST_F(SaveDataTest, DuplicatesAndBadKeysDoNotTouchOtherData) {
  SaveData* first = PlaceSaveData("Slot");
  Step();
  first->SaveGameData(Record(7, 0, 1.0f));
  // The copy removes itself while it wakes, so the pointer Instantiate hands back is not safe to touch.
  (void)sky::Instantiate(sky::Resources::LoadPrefab("SaveData"));
  EXPECT_EQ(sky::FindObjectsOfType<SaveData>().size(), 1u) << "a second save-data object removes itself";
  EXPECT_EQ(GameController::Instance()->_saveDataManager.Get(), first);

  // A key the game keeps a setting under would overwrite that setting with the record.
  Restart();
  // Storing 1 makes damage visible, since the record's text under this key would no longer read
  // back as 1.
  GamePreferences::SetMusic(1);
  SaveData* save = PlaceSaveData("Music");
  Step();
  // The component replaces the refused key with its default on its own field, and the first frame
  // then stores the empty record there.
  EXPECT_EQ(save->savedDataString, SaveData::kDefaultKey);
  EXPECT_EQ(PlayerPrefs::GetInt("Music", -1), 1);
  EXPECT_TRUE(PlayerPrefs::HasKey(SaveData::kDefaultKey));
  EXPECT_TRUE(log.Contains("cannot keep the save record under \"Music\""));
}

}  // namespace
}  // namespace skyvane
