#include "game/achievements/AchievementsSave.h"

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(AchievementsSave);

AchievementsSave::AchievementsSave() : achievementsSaveKey(GamePreferences::AchievementsKey) {}

void AchievementsSave::Start() {
  totalSavedAchievements.clear();
  achievementsManager = sky::FindObjectOfType<AchievementsManager>();
  Init();
}

void AchievementsSave::Init() {
  if (achievementsSaveKey.empty()) {
    sky::Log::Error(fmt::format("AchievementsSave on \"{}\" has no key; it uses \"{}\"", gameObject()->name(),
                                GamePreferences::AchievementsKey));
    achievementsSaveKey = GamePreferences::AchievementsKey;
  }
  if (sky::PlayerPrefs::HasKey(achievementsSaveKey)) {
    GetAchievements();
    if (!sky::PlayerPrefs::HasKey(achievementsSaveKey)) {
      // The stored text was unreadable and has been put aside: start a fresh store from the definitions.
      SaveCurrentData();
    } else if (AddMissingDefinitions()) {
      // Achievements added to the game after the store was made would otherwise never be saved: their
      // completions would come back every program run.
      Write(/*toDisk=*/true);
    }
  } else {
    SaveCurrentData();
  }

  GameController* hub = GameController::Current();
  AchievementsManager* manager = hub ? hub->_AchievementManager.Get() : nullptr;
  if (!manager) {
    sky::Log::Warning("AchievementsSave found no achievements manager to save for");
    return;
  }
  manager->SetAchievementSave(this);
}

bool AchievementsSave::AddMissingDefinitions() {
  bool added = false;
  for (const std::shared_ptr<Achievements>& definition : achievements) {
    if (!definition) continue;
    if (totalSavedAchievements.count(definition->achievementID)) continue;
    totalSavedAchievements.emplace(
        definition->achievementID,
        AchievementsModel{definition->achievementID, definition->achievementState, definition->currentScore});
    added = true;
  }
  return added;
}

void AchievementsSave::SaveCurrentData() {
  AddMissingDefinitions();
  const std::string text = WriteStoredAchievements(totalSavedAchievements);
  // The whole record: a developer's view, below what a player's terminal shows.
  sky::Log::Debug(text);
  sky::PlayerPrefs::SetString(achievementsSaveKey, text);
  GetAchievements();
}

void AchievementsSave::GetAchievements() { LoadStoredAchievements(achievementsSaveKey, totalSavedAchievements); }

void AchievementsSave::SaveAchievement(const Achievements& achievement) {
  if (auto it = totalSavedAchievements.find(achievement.achievementID); it != totalSavedAchievements.end()) {
    it->second.currentScore = achievement.currentScore;
    it->second.achievementState = achievement.achievementState;
  }
  Write(/*toDisk=*/true);
}

void AchievementsSave::Write(bool toDisk) {
  sky::PlayerPrefs::SetString(achievementsSaveKey, WriteStoredAchievements(totalSavedAchievements));
  if (toDisk) sky::PlayerPrefs::Save();
}

void AchievementsSave::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("achievementsSaveKey", achievementsSaveKey);
  v("achievements", achievements);
}

}  // namespace skyvane
