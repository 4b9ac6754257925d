// The one long-lived keeper of achievement progress. Gameplay code only sends progress reports; the manager
// sorts the open achievements into groups by what they count, applies each report to its group, and completes
// an achievement when its count reaches the target. Reports made during a race are ignored.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/achievements/AchievementConfig.h"
#include "game/achievements/Achievements.h"
#include "platform/core/Core.h"

namespace skyvane {

using AchievementPtr = std::shared_ptr<Achievements>;
using AchievementMap = std::map<std::string, AchievementPtr, std::less<>>;

// The groups: group name (a GameplayType name, or an AchievementType name for achievements that count by
// type) -> the group's open achievements in definition order.
struct AchievementsData {
  std::map<std::string, std::vector<AchievementPtr>, std::less<>> scoreAchievements;
};

class AchievementsManager : public sky::Behaviour {
 public:
  static inline bool isCreated = false;

  // Set in the scene: the full list of achievements.
  std::vector<AchievementPtr> defaultAchievements;
  // Set in the scene: without it no tables are built and every report is without effect.
  bool isDebug = false;

  AchievementMap completedAchievements;
  AchievementMap claimedAchievements;
  AchievementMap activeAchievements;
  AchievementsData testAcheivements;
  // Raised on every completion.
  sky::Event<> OnAchievementComplete;
  // The group being processed.
  std::vector<AchievementPtr> currentAchievementsList;
  // Completed during the report in progress; taken out of their groups when it is done.
  std::vector<AchievementPtr> _deleteCompleted;
  // Key of the last completed achievement.
  std::string ach_key;

  // Applies one report: a group report (isIncremental) to every open achievement of its group, otherwise to
  // the one active achievement named by `key`. The manager writes into the report as it goes.
  void UpdateAchievementProgress(AchievementConfig& config);
  void UpdateAchievementProgress(AchievementConfig&& config) { UpdateAchievementProgress(config); }
  // Moves the baseline of the active achievement `config.key` up by its progress, which restarts its count.
  void ResetAchievementProgress(const AchievementConfig& config);
  void CompleteAchievement(const std::string& achievementKey);
  void ClaimAchievement(const std::string& achievementKey) { AddClaimedAchievements(achievementKey); }
  void AddClaimedAchievements(const std::string& achievementKey);

  const AchievementMap& GetActiveAchievementsList() const { return activeAchievements; }
  const AchievementMap& GetActiveAchivements() const { return activeAchievements; }
  const AchievementMap& GetCompletedAchievementsList() const { return completedAchievements; }
  const AchievementMap& GetClaimedAchievementsList() const { return claimedAchievements; }
  // The type of an active achievement; Score (with a log line) for a key that is not active.
  AchievementType GetAchievementType(std::string_view achievementKey) const;
  // Sets every definition's progress to 0 and its state to Active (the baselines stay).
  void ResetAchievementsData();

  void Awake() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // Builds the state maps and the groups from the definitions, then takes the baselines.
  void BuildTables();
  void ApplySingle(AchievementConfig& config);
  static bool InRace();
};

}  // namespace skyvane
