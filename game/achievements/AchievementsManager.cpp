/*
 * Turns progress reports into scores, and scores into completions, saves, log events and pop-ups.
 * Start fills three state maps and the report groups from the definitions and the stored progress,
 * so it has to run before a report can count. A report reaches one active achievement by key or a
 * whole group by name; on reaching its target the achievement moves from active to completed, and
 * a claim moves it on to claimed. Maps and groups share pointers to the same definition objects,
 * so a score changed through one is seen through the others.
 */
#include "game/achievements/AchievementsManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/achievements/AchievementsSave.h"
#include "game/achievements/IAchievementCounter.h"
#include "game/achievements/IAchievementPopup.h"
#include "game/backend/EventLogger.h"
#include "game/backend/HttpClientUtility.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/PersistentService.h"
#include "game/identity/SSOHelper.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpForm.h"
#include "platform/http/HttpRequest.h"

namespace skyvane {

namespace {

// A report that has a gameplay type is looked up by that type alone, whatever its achievementType
// says. Achievements::GroupName makes the same choice when the groups are built, and the two have
// to agree or reports miss their group.
std::string_view ReportGroupName(const AchievementConfig& config) {
  if (config.gameplayType != GameplayType::None || config.achievementType == AchievementType::Gameplay)
    return GameplayTypeName(config.gameplayType);
  return AchievementTypeName(config.achievementType);
}

// Returns a reference so that the caller inserts into the manager's own map. A state other than
// Completed or Claimed lands in the active map.
AchievementMap& MapFor(AchievementsManager& m, AchievementState state) {
  switch (state) {
    case AchievementState::Completed: return m.completedAchievements;
    case AchievementState::Claimed: return m.claimedAchievements;
    default: return m.activeAchievements;
  }
}
}  // namespace

bool AchievementsManager::InRace() {
  // With no game controller at hand this counts as not racing, so reports are applied.
  GameController* gc = GameController::Current();
  return gc && gc->selectedGameMode == GameModes::Multiplayer;
}

void AchievementsManager::Awake() {
  ApplyPersistentServiceRule(this, isCreated, GameController::Instance()->_AchievementManager);
}

void AchievementsManager::Start() {
  if (isDebug) {
    // The save registers itself too; a scene without one leaves the last one in place.
    if (AchievementsSave* save = sky::FindObjectOfType<AchievementsSave>()) achievementSave = save;
    // InitializeAchievements appends to the groups, so a second Start without this clearing would
    // list the same achievement twice and count each report double.
    testAcheivements.scoreAchievements.clear();
    currentAchievementsList.clear();
  }
  // These must be empty before the rebuild: an id found in one of them is taken for a duplicate,
  // and its definition would be skipped.
  completedAchievements.clear();
  claimedAchievements.clear();
  activeAchievements.clear();
  loadedData.clear();
  InitializeAchievements();
  // The score reached so far becomes the baseline. With 30 stored, a later plain report of 5 gives
  // 5 + 30 = 35.
  for (const AchievementPtr& definition : defaultAchievements)
    if (definition) definition->SetInitialValue();
}

void AchievementsManager::InitializeAchievements() {
  if (!isDebug) return;
  LoadStoredAchievements(GamePreferences::AchievementsKey, loadedData);
  for (const AchievementPtr& definition : defaultAchievements) {
    if (!definition) {
      sky::Log::Warning("An entry of the achievement list names no achievement asset; it is left out");
      continue;
    }
    const std::string& id = definition->achievementID;
    if (activeAchievements.count(id) || completedAchievements.count(id) || claimedAchievements.count(id)) {
      sky::Log::Warning(fmt::format("Achievement key \"{}\" is used twice; only the first definition counts", id));
      continue;
    }
    // A definition without a saved record keeps the state and score its asset already holds.
    if (auto saved = loadedData.find(id); saved != loadedData.end()) {
      definition->achievementState = saved->second.achievementState;
      definition->currentScore = saved->second.currentScore;
      definition->initialScore = saved->second.currentScore;
    }
    // Completed and claimed achievements go into their state map only, so group reports do not
    // visit them.
    if (definition->isIncremental && definition->achievementState == AchievementState::Active) {
      std::string_view group = definition->GroupName();
      auto it = testAcheivements.scoreAchievements.find(group);
      if (it == testAcheivements.scoreAchievements.end())
        it = testAcheivements.scoreAchievements.emplace(std::string(group), std::vector<AchievementPtr>()).first;
      it->second.push_back(definition);
    }
    MapFor(*this, definition->achievementState).emplace(id, definition);
  }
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
  // No group of that name means that no open incremental achievement counts this, which is normal
  // and not logged.
  if (group == testAcheivements.scoreAchievements.end()) return;
  // A copy: completions change the groups only after the pass, and a handler of the completion event may
  // itself report progress.
  currentAchievementsList.assign(group->second.begin(), group->second.end());
  _deleteCompleted.clear();
  for (size_t i = 0; i < currentAchievementsList.size(); ++i) {
    // The list is a member that a nested group report refills, so the loop goes by index and holds
    // its own pointer; an iterator or reference could dangle.
    const AchievementPtr achievement = currentAchievementsList[i];
    // One that a report by key completed earlier is still listed in its group until a pass removes it.
    if (!activeAchievements.count(achievement->achievementID)) continue;
    // The group report is rewritten into a report by key for each achievement in turn. Afterwards
    // it still names the last one applied, so a sender that reuses the record must set
    // isIncremental again.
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
    // Compares pointers, so exactly this definition is taken out and the others keep their order.
    list.erase(std::remove(list.begin(), list.end(), done), list.end());
  }
}

void AchievementsManager::ApplySingle(AchievementConfig& config) {
  if (InRace()) return;
  auto it = activeAchievements.find(config.key);
  if (it == activeAchievements.end()) return;
  Achievements& a = *it->second;
  // Both filters must match exactly, None included: an achievement for one power-up ignores a
  // report with None, and one with None ignores a report that names a power-up.
  if (a.powerupType != config.powerupType || a.obstacleType != config.obstaclesType) return;
  // Stays set on the report for the rest of the pass (and for senders that reuse the record).
  if (a.multipleChecks) config.valueReset = true;
  // An increment wins over a reset. With value 120, baseline 100 and current score 7, an increment
  // gives 127, a reset report 120 - 100 = 20, and a plain report 220.
  if (config.valueIncrement) {
    a.currentScore += config.value;
  } else if (config.valueReset) {
    a.currentScore = config.value - a.initialScore;
  } else {
    a.currentScore = config.value + a.initialScore;
  }
  if (a.saveInGameplay) Save(a);
  // Overshooting the target completes too. Completion saves again, because the state changes after
  // the save above.
  if (a.currentScore >= a.scoreToAchieve) CompleteAchievement(a.achievementID);
}

void AchievementsManager::ResetAchievementProgress(const AchievementConfig& config) {
  auto it = activeAchievements.find(config.key);
  if (it == activeAchievements.end()) return;
  Achievements& a = *it->second;
  // With baseline 100 and score 20 the baseline becomes 120, so a later reset report of 125 counts
  // as 5. Nothing is saved here.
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
  // Set before the token request, since the two-argument OnGetToken reads it.
  ach_key = achievement->achievementID;

  // The event log hears of it once a token is at hand; nothing below waits for that.
  if (SSOHelper* identity = SSOHelper::Instance()) {
    sky::Ref<AchievementsManager> self(this);
    // The key is captured by value because another completion may overwrite ach_key before the
    // answer arrives.
    identity->GetToken([self, key = ach_key](bool success, const std::string& token) {
      if (AchievementsManager* manager = self.Get()) manager->OnGetToken(success, token, key);
    });
  } else {
    OnGetToken(false, "no identity service");
  }

  sky::Log::Info("Achievement Key" + ach_key);
  // Listeners run before the move: during the event the achievement is still in activeAchievements
  // and its state is not yet Completed.
  OnAchievementComplete.Invoke();
  activeAchievements.erase(achievement->achievementID);
  completedAchievements[achievement->achievementID] = achievement;
  // A group pass uses this list to clean its groups once it has finished looping.
  _deleteCompleted.push_back(achievement);
  // The state has to change before Save, because AchievementsSave writes to disk at once only when
  // it sees a state different from its record.
  achievement->achievementState = AchievementState::Completed;
  Save(*achievement);
  if (IAchievementCounter* run = sky::FindObjectOfType<IAchievementCounter>()) run->IncreaseAchievement();
  ShowAchievement(*achievement);
}

void AchievementsManager::AddClaimedAchievements(const std::string& achievementKey) {
  auto it = completedAchievements.find(achievementKey);
  if (it == completedAchievements.end()) {
    sky::Log::Warning(fmt::format("\"{}\" is not a completed achievement; it cannot be claimed", achievementKey));
    return;
  }
  // The pointer is copied first, since erasing the entry destroys the one the iterator refers to.
  const AchievementPtr achievement = it->second;
  completedAchievements.erase(it);
  claimedAchievements[achievement->achievementID] = achievement;
  achievement->achievementState = AchievementState::Claimed;
  Save(*achievement);
}

void AchievementsManager::Save(const Achievements& achievement) {
  if (AchievementsSave* save = achievementSave.Get()) {
    save->SaveAchievement(achievement);
    return;
  }
  // Warns once until a new save registers; otherwise every saved progress step would log the same
  // line.
  if (!warnedNoSave_) {
    warnedNoSave_ = true;
    sky::Log::Warning(fmt::format("No AchievementsSave in the scene: progress of \"{}\" (and any after it) is not "
                                  "kept beyond this run",
                                  achievement.achievementID));
  }
}

void AchievementsManager::SetAchievementSave(AchievementsSave* save) {
  achievementSave = save;
  warnedNoSave_ = false;
}

void AchievementsManager::ShowAchievement(const Achievements& achievement) {
  sky::GameObject* popupTemplate = achievementTemplate.Get();
  sky::Transform* content = achievementContent.Get();
  if (!popupTemplate || !content) return;
  sky::GameObject* popup = sky::Instantiate(popupTemplate, content);
  if (!popup) return;
  for (size_t i = 0; i < popup->componentCount(); ++i) {
    // The display is found by interface, so any component that implements it will do. Only the
    // first one found gets the data.
    if (auto* display = dynamic_cast<IAchievementPopup*>(popup->componentAt(i))) {
      display->SetAchievementData(achievement);
      return;
    }
  }
  sky::Log::Warning(fmt::format("The achievement pop-up '{}' has nothing to show \"{}\" with", popup->name(),
                                achievement.achievementID));
}

void AchievementsManager::OnGetToken(bool success, const std::string& token) { OnGetToken(success, token, ach_key); }

void AchievementsManager::OnGetToken(bool success, const std::string& token, const std::string& achievementKey) {
  // On failure the token argument carries the reason instead of a token.
  if (!success) {
    sky::Log::Info("TOKEN: token not found due to " + token);
    return;
  }
  const EventLogger::Headers headers = EventLogger::RequestHeaders(token);

  GameEventLogData body;
  body.event_type = achievementKey;
  body.score = 1;
  EventLogger* logger = EventLogger::Instance();
  if (!logger) {
    sky::Log::Warning(fmt::format("No event logger: the completion of \"{}\" was not sent", achievementKey));
    return;
  }
  logger->RaiseEventCall(
      headers, body, [] { sky::Log::Info("Achievemnt Logged"); }, [] { sky::Log::Info("Achievemnt not Logged"); });
}

// Both arguments are taken by value so that the coroutine owns them while suspended; references
// could outlive what they point to.
sky::Routine AchievementsManager::GiveAchievementReward(std::string achievementKey, std::shared_ptr<Rewards> reward) {
  if (!reward) {
    sky::Log::Warning(fmt::format("No reward given for \"{}\": the reward asset is missing", achievementKey));
    co_return;
  }
  co_await SetPlayerEconomy<int32_t>(std::move(achievementKey), reward->rewardValue,
                                     reward->rewardType == RewardType::Character);
}

template <class T>
sky::Routine AchievementsManager::SetPlayerEconomy(std::string achievementKey, T _reward, bool isCharacter) {
  if (rewardRequestUrl.empty()) {
    sky::Log::Warning(fmt::format("No reward address is set: the reward request for \"{}\" was not sent",
                                  achievementKey));
    co_return;
  }
  // The answer is only checked for failure; no achievement state depends on it.
  co_await HttpClientUtility::PostCallbackWithForm(rewardRequestUrl, {}, [](sky::HttpRequest& request) {
    if (request.result() != sky::HttpResult::Success) sky::Log::Error(request.error());
  });
}

// The template's body is in this file and the header declares this instance extern, so another
// reward type needs its own line here to link.
template sky::Routine AchievementsManager::SetPlayerEconomy<int32_t>(std::string, int32_t, bool);

AchievementType AchievementsManager::GetAchievementType(std::string_view achievementKey) const {
  auto it = activeAchievements.find(achievementKey);
  if (it == activeAchievements.end()) {
    sky::Log::Warning(fmt::format("\"{}\" is not an active achievement", achievementKey));
    // Score is also a real type, so a caller cannot tell an unknown key from the returned value
    // alone.
    return AchievementType::Score;
  }
  return it->second->achievementsType;
}

// Touches the definitions only. The maps and groups keep their entries until Start rebuilds them,
// and Start reads back whatever progress is still stored.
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
  v("achievementTemplate", achievementTemplate);
  v("achievementContent", achievementContent);
  v("rewardRequestUrl", rewardRequestUrl);
}

}  // namespace skyvane
