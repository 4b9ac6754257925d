// The one long-lived keeper of achievement progress. Gameplay code only sends progress reports; the manager
// sorts the open achievements into groups by what they count, applies each report to its group, and completes
// an achievement when its count reaches the target. Reports made during a race are ignored. Progress read
// from the local store at start is where counting resumes; saves go through the scene's AchievementsSave.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/achievements/AchievementConfig.h"
#include "game/achievements/Achievements.h"
#include "game/achievements/AchievementsModel.h"
#include "platform/core/Core.h"

namespace skyvane {

class AchievementsSave;

using AchievementPtr = std::shared_ptr<Achievements>;
using AchievementMap = std::map<std::string, AchievementPtr, std::less<>>;

// The groups: group name (a GameplayType name, or an AchievementType name for achievements that count by
// type) -> the group's open achievements in definition order.
struct AchievementsData {
  std::map<std::string, std::vector<AchievementPtr>, std::less<>> scoreAchievements;
};

class AchievementsManager : public sky::Behaviour {
 public:
  static inline sky::EngineLocal<bool> isCreated;

  // Set in the scene: the full list of achievements.
  std::vector<AchievementPtr> defaultAchievements;
  // Declared for achievements kept on a server; nothing fills it.
  std::vector<AchievementPtr> serverAchievements;
  // Set in the scene: without it no tables are built and every report is without effect.
  bool isDebug = false;
  // The pop-up shown on completion, and where it goes (the gameplay scene sets its own pop-up area).
  sky::Ref<sky::GameObject> achievementTemplate;
  sky::Ref<sky::Transform> achievementContent;
  // Where the reward request is posted. Empty: no request is made.
  std::string rewardRequestUrl;

  AchievementMap completedAchievements;
  AchievementMap claimedAchievements;
  AchievementMap activeAchievements;
  AchievementsData testAcheivements;
  sky::Ref<AchievementsSave> achievementSave;
  // The progress read from the local store at start.
  AchievementsModelMap loadedData;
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
  // Moves a completed achievement to the claimed ones and saves it; the reward is granted by the screen.
  void AddClaimedAchievements(const std::string& achievementKey);

  const AchievementMap& GetActiveAchievementsList() const { return activeAchievements; }
  const AchievementMap& GetActiveAchivements() const { return activeAchievements; }
  const AchievementMap& GetCompletedAchievementsList() const { return completedAchievements; }
  const AchievementMap& GetClaimedAchievementsList() const { return claimedAchievements; }
  // The type of an active achievement; Score (with a log line) for a key that is not active.
  AchievementType GetAchievementType(std::string_view achievementKey) const;
  // Sets every definition's progress to 0 and its state to Active (the baselines stay).
  void ResetAchievementsData();

  // Creates a pop-up for the achievement under achievementContent.
  void ShowAchievement(const Achievements& achievement);
  void SetAchievementSave(AchievementsSave* save);
  // The answer to the token request of a completion: reports the last completed key to the event log.
  void OnGetToken(bool success, const std::string& token);
  // The completion report of one achievement: each completion reports its own key, also when several
  // completions wait for the same token answer.
  void OnGetToken(bool success, const std::string& token, const std::string& achievementKey);

  // Runs the reward request for (key, the reward's value, whether it is a character); run it with
  // StartCoroutine on this manager.
  sky::Routine GiveAchievementReward(std::string achievementKey, std::shared_ptr<Rewards> reward);
  // Posts an empty form to rewardRequestUrl and logs a failure. The arguments are not sent: the reward
  // server's request has no fields yet.
  template <class T>
  sky::Routine SetPlayerEconomy(std::string achievementKey, T _reward, bool isCharacter);

  // Rewards and achievements kept on a server are not part of this game yet.
  void ClaimAchievementReward(const std::string&) {}
  void SyncAchievementsFromServer() {}
  void PopulateServerAchievements() {}
  void GetUserDetails() {}

  void Awake() override;
  // Builds the tables from the definitions and the stored progress. The achievements screen's full reset
  // runs it again.
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // Copies stored progress into the definitions and sorts them into the state maps and groups.
  void InitializeAchievements();
  void ApplySingle(AchievementConfig& config);
  void Save(const Achievements& achievement);
  static bool InRace();

  bool warnedNoSave_ = false;
};

extern template sky::Routine AchievementsManager::SetPlayerEconomy<int32_t>(std::string, int32_t, bool);

}  // namespace skyvane
