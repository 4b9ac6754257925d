/*
 * Adds each run's results to a running total held in savedState and stored in PlayerPrefs as JSON.
 * Loading happens once, through EnsureLoaded, from Start or from the first save, whichever comes
 * first. After that the copy in memory leads, and Write stores it whole. Unreadable text is first
 * set aside under a free key, then an empty record takes its place.
 */
#include "game/core/SaveData.h"

#include <fmt/format.h>

#include <limits>

#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/PersistentService.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

namespace {

// Totals gathered over years of play must not wrap around to a negative balance.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  // Summed in 64 bits so the overflow can be seen: 2147483000 + 1000 gives 2147484000, which is
  // cut to 2147483647.
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}
}  // namespace

// The result can be ignored because nothing here touches the object after the call, even when it
// was a duplicate.
void SaveData::Awake() { ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_saveDataManager); }

void SaveData::Start() { EnsureLoaded(); }

void SaveData::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("savedDataString", savedDataString);
}

const std::string& SaveData::Key() {
  if (savedDataString.empty() || GamePreferences::IsReservedKey(savedDataString)) {
    sky::Log::Error(fmt::format("SaveData on \"{}\" cannot keep the save record under \"{}\"; it uses \"{}\"",
                                gameObject()->name(), savedDataString, kDefaultKey));
    // The replacement is kept in the field, so later calls pass the test above and the error is
    // not logged again.
    savedDataString = kDefaultKey;
  }
  return savedDataString;
}

void SaveData::EnsureLoaded() {
  if (loaded_) return;
  // Set before loading because SaveGameData calls back into EnsureLoaded; set afterwards, the two
  // would call each other without end.
  loaded_ = true;
  if (sky::PlayerPrefs::HasKey(Key())) {
    LoadGameData();
  } else {
    SaveGameData(std::nullopt);
  }
}

void SaveData::LoadGameData() {
  const std::string& key = Key();
  if (!sky::PlayerPrefs::HasKey(key)) return;
  std::string text = sky::PlayerPrefs::GetString(key, "");
  SaveModel record;
  std::string why;
  if (SaveModel::FromStored(text, record, why)) {
    savedState = record;
    return;
  }
  // Keep the damaged text where a person can still recover the coins from it, then go on with a fresh
  // record so the next save has something to add to.
  std::string aside = key + kUnreadableSuffix;
  // Stops at the first unused name, so text set aside earlier is not overwritten.
  for (int n = 1; sky::PlayerPrefs::HasKey(aside); ++n) aside = fmt::format("{}{}.{}", key, kUnreadableSuffix, n);
  sky::PlayerPrefs::SetString(aside, text);
  sky::Log::Error(
      fmt::format("The save record under \"{}\" is unreadable ({}); it is kept under \"{}\" and an "
                  "empty record replaces it",
                  key, why, aside));
  savedState = SaveModel{};
  Write();
}

void SaveData::SaveGameData(const std::optional<SaveModel>& _savedData) {
  EnsureLoaded();
  if (savedState) {
    if (!_savedData) {
      sky::Log::Warning("SaveGameData was called without a record; the save record is unchanged");
      return;
    }
    // Coins and gems are amounts to add, while score is compared: a record of 100 coins and score
    // 300, given 25 and 250, becomes 125 and 300.
    savedState->coins = SaturatingAdd(savedState->coins, _savedData->coins);
    savedState->gems = SaturatingAdd(savedState->gems, _savedData->gems);
    if (_savedData->score > savedState->score) savedState->score = _savedData->score;
  } else {
    // EnsureLoaded comes here when nothing is stored. If a save of 25 coins started that load, it
    // then finds this zero record and adds its 25.
    savedState = SaveModel{};
  }
  Write();
}

// Reads savedState unchecked, so callers must fill it first.
void SaveData::Write() { sky::PlayerPrefs::SetString(Key(), savedState->ToJson()); }

}  // namespace skyvane
