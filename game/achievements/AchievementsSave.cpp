#include "game/achievements/AchievementsSave.h"

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "platform/prefs/PlayerPrefs.h"

namespace skyvane {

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
  bool stateChanged = false;
  if (auto it = totalSavedAchievements.find(achievement.achievementID); it != totalSavedAchievements.end()) {
    stateChanged = it->second.achievementState != achievement.achievementState;
    it->second.currentScore = achievement.currentScore;
    it->second.achievementState = achievement.achievementState;
  }
  dirty_ = true;
  // A completion or a claim must not come back in the next program run, however the game ends.
  if (stateChanged) Flush();
}

void AchievementsSave::Flush() {
  if (dirty_) Write(/*toDisk=*/true);
}

void AchievementsSave::Write(bool toDisk) {
  dirty_ = false;
  sky::PlayerPrefs::SetString(achievementsSaveKey, WriteStoredAchievements(totalSavedAchievements));
  if (toDisk) sky::PlayerPrefs::SaveInBackground();
}

void AchievementsSave::Update() {
  // The game pauses by holding time; a player who leaves the game from its pause menu keeps the run's progress.
  if (dirty_ && sky::Time::timeScale() == 0.0f) Flush();
}

void AchievementsSave::OnEnable() { EventManager::OnGameOver.Add(this, &AchievementsSave::OnGameOver); }

void AchievementsSave::OnDisable() {
  EventManager::OnGameOver.Remove(this, &AchievementsSave::OnGameOver);
  Flush();
}

void AchievementsSave::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) Flush();
}

void AchievementsSave::OnApplicationPause(bool paused) {
  if (paused) Flush();
}

void AchievementsSave::OnApplicationQuit() { Flush(); }

void AchievementsSave::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("achievementsSaveKey", achievementsSaveKey);
  v("achievements", achievements);
}

}  // namespace skyvane
