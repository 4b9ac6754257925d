#include "game/achievements/AchievementsManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/core/GameController.h"
#include "game/core/PersistentService.h"
#include "game/run/GameplayController.h"
#include "game/run/ScoreManager.h"

namespace skyvane {

SKY_REGISTER_COMPONENT(AchievementsManager);

namespace {
SKY_PROGRAM_STATIC_RESET([] { AchievementsManager::isCreated = false; });

std::string_view ReportGroupName(const AchievementConfig& config) {
  if (config.gameplayType != GameplayType::None || config.achievementType == AchievementType::Gameplay)
    return GameplayTypeName(config.gameplayType);
  return AchievementTypeName(config.achievementType);
}

AchievementMap& MapFor(AchievementsManager& m, AchievementState state) {
  switch (state) {
    case AchievementState::Completed: return m.completedAchievements;
    case AchievementState::Claimed: return m.claimedAchievements;
    default: return m.activeAchievements;
  }
}
}  // namespace

bool AchievementsManager::InRace() {
  GameController* gc = GameController::Current();
  return gc && gc->selectedGameMode == GameModes::Multiplayer;
}

void AchievementsManager::Awake() {
  ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_AchievementManager);
}

void AchievementsManager::Start() { BuildTables(); }

void AchievementsManager::BuildTables() {
  if (isDebug) {
    testAcheivements.scoreAchievements.clear();
    currentAchievementsList.clear();
  }
  completedAchievements.clear();
  claimedAchievements.clear();
  activeAchievements.clear();
  if (isDebug) {
    for (const AchievementPtr& definition : defaultAchievements) {
      if (!definition) {
        sky::Log::Warning("An entry of the achievement list names no achievement asset; it is left out");
        continue;
      }
      AchievementMap& byState = MapFor(*this, definition->achievementState);
      if (activeAchievements.count(definition->achievementID) || completedAchievements.count(definition->achievementID) ||
          claimedAchievements.count(definition->achievementID)) {
        sky::Log::Warning(fmt::format("Achievement key \"{}\" is used twice; only the first definition counts",
                                      definition->achievementID));
        continue;
      }
      if (definition->isIncremental && definition->achievementState == AchievementState::Active) {
        std::string_view group = definition->GroupName();
        auto it = testAcheivements.scoreAchievements.find(group);
        if (it == testAcheivements.scoreAchievements.end())
          it = testAcheivements.scoreAchievements.emplace(std::string(group), std::vector<AchievementPtr>()).first;
        it->second.push_back(definition);
      }
      byState.emplace(definition->achievementID, definition);
    }
  }
  for (const AchievementPtr& definition : defaultAchievements)
    if (definition) definition->SetInitialValue();
}

void AchievementsManager::UpdateAchievementProgress(AchievementConfig& config) {
  if (InRace()) return;
  if (!config.isIncremental) {
    if (!activeAchievements.count(config.key)) {
      sky::Log::Warning(fmt::format("Progress report for \"{}\", which is not an active achievement; ignored",
                                    config.key));
      return;
    }
    ApplySingle(config);
    return;
  }
  if (testAcheivements.scoreAchievements.empty()) return;
  auto group = testAcheivements.scoreAchievements.find(ReportGroupName(config));
  if (group == testAcheivements.scoreAchievements.end()) return;
  // A copy: completions change the groups only after the pass, and a handler of the completion event may
  // itself report progress.
  currentAchievementsList.assign(group->second.begin(), group->second.end());
  _deleteCompleted.clear();
  for (size_t i = 0; i < currentAchievementsList.size(); ++i) {
    const AchievementPtr achievement = currentAchievementsList[i];
    // One that a report by key completed earlier is still listed in its group until a pass removes it.
    if (!activeAchievements.count(achievement->achievementID)) continue;
    config.isIncremental = false;
    config.key = achievement->achievementID;
    ApplySingle(config);
  }
  for (const AchievementPtr& done : _deleteCompleted) {
    std::string_view name = done->gameplayType != GameplayType::None ? GameplayTypeName(done->gameplayType)
                                                                     : AchievementTypeName(config.achievementType);
    auto it = testAcheivements.scoreAchievements.find(name);
    if (it == testAcheivements.scoreAchievements.end()) continue;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), done), list.end());
  }
}

void AchievementsManager::ApplySingle(AchievementConfig& config) {
  if (InRace()) return;
  auto it = activeAchievements.find(config.key);
  if (it == activeAchievements.end()) return;
  Achievements& a = *it->second;
  if (a.powerupType != config.powerupType || a.obstacleType != config.obstaclesType) return;
  // Stays set on the report for the rest of the pass (and for senders that reuse the record).
  if (a.multipleChecks) config.valueReset = true;
  if (config.valueIncrement) {
    a.currentScore += config.value;
  } else if (config.valueReset) {
    a.currentScore = config.value - a.initialScore;
  } else {
    a.currentScore = config.value + a.initialScore;
  }
  if (a.currentScore >= a.scoreToAchieve) CompleteAchievement(a.achievementID);
}

void AchievementsManager::ResetAchievementProgress(const AchievementConfig& config) {
  auto it = activeAchievements.find(config.key);
  if (it == activeAchievements.end()) return;
  Achievements& a = *it->second;
  a.initialScore += a.currentScore;
  a.currentScore = 0.0f;
}

void AchievementsManager::CompleteAchievement(const std::string& achievementKey) {
  auto it = activeAchievements.find(achievementKey);
  if (it == activeAchievements.end()) {
    sky::Log::Warning(fmt::format("\"{}\" is not an active achievement; it cannot complete", achievementKey));
    return;
  }
  // Held here: the key may live in the achievement itself, which leaves the active map below.
  const AchievementPtr achievement = it->second;
  ach_key = achievement->achievementID;
  sky::Log::Info("Achievement Key" + ach_key);
  OnAchievementComplete.Invoke();
  activeAchievements.erase(ach_key);
  completedAchievements[ach_key] = achievement;
  _deleteCompleted.push_back(achievement);
  achievement->achievementState = AchievementState::Completed;
  if (GameplayController* run = sky::FindObjectOfType<GameplayController>()) run->IncreaseAchievement();
}

void AchievementsManager::AddClaimedAchievements(const std::string& achievementKey) {
  auto it = completedAchievements.find(achievementKey);
  if (it == completedAchievements.end()) {
    sky::Log::Warning(fmt::format("\"{}\" is not a completed achievement; it cannot be claimed", achievementKey));
    return;
  }
  const AchievementPtr achievement = it->second;
  completedAchievements.erase(it);
  claimedAchievements[achievement->achievementID] = achievement;
  achievement->achievementState = AchievementState::Claimed;
}

AchievementType AchievementsManager::GetAchievementType(std::string_view achievementKey) const {
  auto it = activeAchievements.find(achievementKey);
  if (it == activeAchievements.end()) {
    sky::Log::Warning(fmt::format("\"{}\" is not an active achievement", achievementKey));
    return AchievementType::Score;
  }
  return it->second->achievementsType;
}

void AchievementsManager::ResetAchievementsData() {
  for (const AchievementPtr& definition : defaultAchievements) {
    if (!definition) continue;
    definition->currentScore = 0.0f;
    definition->achievementState = AchievementState::Active;
  }
}

void AchievementsManager::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("defaultAchievements", defaultAchievements);
  v("isDebug", isDebug);
}

}  // namespace skyvane
