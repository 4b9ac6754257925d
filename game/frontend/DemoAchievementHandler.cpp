/*
 * Mirrors the achievements manager's three lists as rows copied from one template, each kept in a
 * map under its achievementID so that it can be found again. Init builds the rows from the current
 * game controller's manager; later claims change the manager and the rows together. A press on a
 * claim button runs ClaimAchievement, which has AddReward move the achievement, ShowRewardPanel
 * pay the coins and SetRewardMessage write the text. The order matters, because the move is what
 * makes a second press fail.
 */
#include "game/frontend/DemoAchievementHandler.h"

#include <fmt/format.h>

#include "game/achievements/AchievementsManager.h"
#include "game/achievements/AchievementsSave.h"
#include "game/backend/APIController.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/frontend/MainMenuUIController.h"
#include "platform/app/AppServices.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace skyvane {

namespace {
void RebuildLayout(sky::Transform* content) {
  // A null content, or one that is no RectTransform, fails the cast and is skipped. RemoveRow
  // relies on this when its row object has already gone.
  if (auto* rect = dynamic_cast<sky::RectTransform*>(content)) sky::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}
}  // namespace

void DemoAchievementHandler::Start() { Init(); }

AchievementsManager* DemoAchievementHandler::Manager() const {
  // A manager on this same object, found by Init, goes before the game controller's. The result is
  // null when neither exists, so callers have to check it.
  if (AchievementsManager* own = achievementsManager.Get()) return own;
  GameController* hub = GameController::Current();
  return hub ? hub->_AchievementManager.Get() : nullptr;
}

// Expects lists that show no rows yet: it empties the maps but destroys no row objects.
void DemoAchievementHandler::Init() {
  achievementsManager = GetComponent<AchievementsManager>();
  activeListItems.clear();
  completedListItems.clear();
  claimedListItems.clear();
  rewardTexts.clear();
  if (!mainMenuUIController) mainMenuUIController = MainMenuUIController::Instance.Get();

  GameController* hub = GameController::Current();
  AchievementsManager* lists = hub ? hub->_AchievementManager.Get() : nullptr;
  if (!lists) {
    sky::Log::Warning("Achievements screen: there is no achievements manager, so the lists stay empty");
    return;
  }
  for (const auto& [key, a] : lists->GetActiveAchievementsList()) AddActiveAchievements(*a);
  const bool noneCompleted = lists->GetCompletedAchievementsList().empty();
  if (sky::GameObject* header = achievementHeader.Get()) header->SetActive(!noneCompleted);
  if (sky::GameObject* empty = noAchievementText.Get()) empty->SetActive(noneCompleted);
  if (sky::GameObject* figure = achievementNimbrel.Get()) figure->SetActive(noneCompleted);
  for (const auto& [key, a] : lists->GetCompletedAchievementsList()) AddCompletedAchievements(*a);
  for (const auto& [key, a] : lists->GetClaimedAchievementsList()) AddClaimedAchievements(*a);
  sky::Canvas::ForceUpdateCanvases();
}

// Returns null when the template or the content is unset, and then records nothing in the list.
// The map holds one row per ID, so an achievement should be added to a list only once.
sky::GameObject* DemoAchievementHandler::AddRow(const Achievements& a, sky::Transform* content, const std::string& text,
                                                std::map<std::string, sky::Ref<sky::GameObject>>& list) {
  sky::GameObject* rowTemplate = achievementTemplate.Get();
  if (!rowTemplate || !content) return nullptr;
  sky::GameObject* row = sky::Instantiate(rowTemplate, content);
  if (!row) return nullptr;
  row->set_name(a.achievementID);
  row->SetActive(true);
  if (sky::Text* label = row->GetComponentInChildren<sky::Text>(true)) label->set_text(text);
  // Only a completed row can be claimed; the others keep the template's button hidden.
  if (sky::Button* claim = row->GetComponentInChildren<sky::Button>(true)) claim->gameObject()->SetActive(false);
  list[a.achievementID] = row;
  RebuildLayout(content);
  return row;
}

void DemoAchievementHandler::AddActiveAchievements(const Achievements& a) {
  AddRow(a, activeContent.Get(), a.achievementName, activeListItems);
}

void DemoAchievementHandler::AddCompletedAchievements(const Achievements& a) {
  // The name and the dash take the first colour, the description the second: "Ace" and "Win once"
  // read as "Ace - Win once".
  const std::string text = kCompletedNameColour + a.achievementName + kCompletedSeparator + a.achievementDescription;
  sky::GameObject* row = AddRow(a, completedContent.Get(), text, completedListItems);
  // AddRow has just hidden this button, so the search has to include inactive children.
  sky::Button* claim = row ? row->GetComponentInChildren<sky::Button>(true) : nullptr;
  if (!claim) return;
  claim->gameObject()->SetActive(true);
  // Clearing first leaves the claim as the one listener added here. The lambda keeps its own key,
  // not a reference to the achievement, because the press comes long after this call has returned.
  claim->onClick.RemoveAllListeners();
  sky::Ref<DemoAchievementHandler> self(this);
  claim->onClick.AddListener([self, key = a.achievementID] {
    if (DemoAchievementHandler* screen = self.Get()) screen->ClaimAchievement(key);
  });
}

void DemoAchievementHandler::AddClaimedAchievements(const Achievements& a) {
  AddRow(a, claimedContent.Get(), a.achievementName, claimedListItems);
}

void DemoAchievementHandler::RemoveRow(const Achievements& a, std::map<std::string, sky::Ref<sky::GameObject>>& list) {
  auto it = list.find(a.achievementID);
  if (it == list.end()) {
    sky::Log::Warning(fmt::format("Achievements screen: \"{}\" has no row to remove", a.achievementID));
    return;
  }
  sky::GameObject* row = it->second.Get();
  // Read before the row is destroyed, since the row is the only way to the layout that must close
  // the gap.
  sky::Transform* content = row ? row->transform()->parent() : nullptr;
  if (row) {
    // Out of the layout now, gone at the end of the frame.
    row->SetActive(false);
    sky::Destroy(row);
  }
  // Erased even when the row object had already gone, so the map keeps no dead entry.
  list.erase(it);
  RebuildLayout(content);
}

void DemoAchievementHandler::RemoveActiveAchievement(const Achievements& a) { RemoveRow(a, activeListItems); }

void DemoAchievementHandler::RemoveCompletedAchievement(const Achievements& a) { RemoveRow(a, completedListItems); }

void DemoAchievementHandler::RemoveClaimedAchievement(const Achievements& a) { RemoveRow(a, claimedListItems); }

void DemoAchievementHandler::UpdateCanvas() {
  RebuildLayout(activeContent.Get());
  RebuildLayout(completedContent.Get());
  RebuildLayout(claimedContent.Get());
}

void DemoAchievementHandler::ClearRewardTexts() {
  for (const auto& [key, text] : rewardTexts)
    if (sky::Text* t = text.Get()) sky::Destroy(t->gameObject());
  // With the map empty, the next SetRewardMessage makes a new text and does not look for a
  // destroyed one.
  rewardTexts.clear();
}

void DemoAchievementHandler::AddReward(const Achievements& a) {
  if (sky::Button* close = rewardPanelCloseBtn.Get()) {
    // Each claim sets the close button up again; without the clearing, its listeners would pile up
    // claim by claim.
    close->onClick.RemoveAllListeners();
    sky::Ref<DemoAchievementHandler> self(this);
    close->onClick.AddListener([self] {
      if (DemoAchievementHandler* screen = self.Get()) screen->ClearRewardTexts();
    });
  }
  if (AchievementsManager* manager = Manager()) manager->AddClaimedAchievements(a.achievementID);
  AddClaimedAchievements(a);
  RemoveCompletedAchievement(a);
}

void DemoAchievementHandler::ShowRewardPanel(const std::vector<std::shared_ptr<Rewards>>& rewards) {
  GameController* hub = GameController::Current();
  APIController* api = hub ? hub->_ApiController.Get() : nullptr;
  for (const std::shared_ptr<Rewards>& reward : rewards) {
    if (!reward) continue;
    if (sky::Text* t = rewardCoinText.Get()) t->set_text(std::to_string(reward->rewardValue) + kCoinsSuffix);
    // Without an API controller only the payment is skipped: the coin text has been set and the
    // panel still opens.
    if (!api) {
      sky::Log::Warning(fmt::format("No API controller: the reward of {} coins is not paid out", reward->rewardValue));
      continue;
    }
    // Rewards of 50 and 25 raise the local coins by 75 and make two calls, one of 50 and one of
    // 25.
    api->PlayerServerModel.coins += reward->rewardValue;
    api->AddUserCoins(reward->rewardValue);
  }
  if (MainMenuUIController* menu = mainMenuUIController.Get()) menu->UpdateCoins();
  if (sky::GameObject* panel = rewardPanel.Get()) panel->SetActive(true);
}

// There is one text per achievement: a second message for the same key overwrites the first. If
// the recorded text has been destroyed, a new copy of the template takes its place.
void DemoAchievementHandler::SetRewardMessage(const std::string& achievementKey, const std::string& rewardMessage) {
  sky::Text* label = nullptr;
  if (auto it = rewardTexts.find(achievementKey); it != rewardTexts.end()) label = it->second.Get();
  if (!label) {
    sky::GameObject* textTemplate = rewardTextTemplate.Get();
    sky::GameObject* copy = textTemplate ? sky::Instantiate(textTemplate, rewardContent.Get()) : nullptr;
    label = copy ? copy->GetComponentInChildren<sky::Text>(true) : nullptr;
    if (!label) return;
    copy->SetActive(true);
    rewardTexts[achievementKey] = label;
  }
  label->set_text(rewardMessage);
}

void DemoAchievementHandler::ClaimAchievement(const std::string& achievementKey) {
  AchievementsManager* manager = Manager();
  const AchievementMap* completed = manager ? &manager->GetCompletedAchievementsList() : nullptr;
  // With no manager this is an empty iterator that must not be compared, so the test below checks
  // `completed` first.
  auto it = completed ? completed->find(achievementKey) : AchievementMap::const_iterator();
  // A second press (or a stale row) must not pay the reward again.
  if (!completed || it == completed->end()) {
    sky::Log::Warning(fmt::format("Achievements screen: \"{}\" is not waiting to be claimed", achievementKey));
    return;
  }
  // Holds its own copy of the pointer, because AddReward changes the manager's lists and `it` may
  // not outlive that.
  const AchievementPtr achievement = it->second;
  AddReward(*achievement);
  ShowRewardPanel(achievement->rewards);
  std::string message;
  for (const std::shared_ptr<Rewards>& reward : achievement->rewards) {
    if (!reward) continue;
    if (!message.empty()) message += "\n";
    // One line per reward, its description standing in for an empty name. Rewards named "Gold" and
    // "Badge" give two lines; if nothing comes out, the achievement's name is shown.
    message += reward->rewardName.empty() ? reward->rewardDescription : reward->rewardName;
  }
  SetRewardMessage(achievementKey, message.empty() ? achievement->achievementName : message);
}

void DemoAchievementHandler::OpenPersistentDataPath() {
  const std::string folder = sky::UserDataDirectory().string();
  // The link opener takes only web and mail links, so the folder is named in the log as well.
  sky::Log::Info("Saved data folder: " + folder);
  sky::AppServices::Current().OpenURL("file://" + folder);
}

void DemoAchievementHandler::ResetAllData() {
  // Deleted and written out first, so that nothing further down can load the old progress from the
  // preferences.
  sky::PlayerPrefs::DeleteKey(GamePreferences::AchievementsKey);
  sky::PlayerPrefs::Save();
  AchievementsManager* manager = Manager();
  if (!manager) {
    sky::Log::Warning("Achievements screen: there is no achievements manager to reset");
  } else {
    for (const AchievementPtr& definition : manager->defaultAchievements) {
      if (!definition) continue;
      definition->currentScore = 0.0f;
      definition->achievementState = AchievementState::Active;
    }
    // The save keeps the old progress in memory and would write it back at its next save; it starts again
    // from the reset definitions instead.
    if (AchievementsSave* save = manager->achievementSave.Get()) {
      save->totalSavedAchievements.clear();
      save->Init();
      sky::PlayerPrefs::Save();
    }
    // Comes after the definitions and the save have been reset, so the manager starts again from
    // cleared progress.
    manager->Start();
  }
  // Outside the branches, so the menu reloads even when there was no manager to reset.
  StartCoroutine(SceneChangeAfterReset());
}

sky::Routine DemoAchievementHandler::SceneChangeAfterReset() {
  co_await sky::WaitForSeconds(kSceneChangeSeconds);
  sky::SceneManager::LoadScene(kMenuScene);
}

// Loads by number where the reset loads by name; the two reach the same scene only while the menu
// is scene 0.
void DemoAchievementHandler::SceneChange() { sky::SceneManager::LoadScene(0); }

// achievementsManager is not listed, as Init overwrites it, and neither are the row maps, which
// are filled at run time.
void DemoAchievementHandler::Fields(sky::FieldVisitor& v) {
  v("mainCanvas", mainCanvas);
  v("valueIncrement", valueIncrement);
  v("demoAchievementButton", demoAchievementButton);
  v("achievementTemplate", achievementTemplate);
  v("activeContent", activeContent);
  v("completedContent", completedContent);
  v("claimedContent", claimedContent);
  v("achievementHeader", achievementHeader);
  v("noAchievementText", noAchievementText);
  v("achievementNimbrel", achievementNimbrel);
  v("rewardPanel", rewardPanel);
  v("rewardContent", rewardContent);
  v("rewardTextTemplate", rewardTextTemplate);
  v("rewardPanelCloseBtn", rewardPanelCloseBtn);
  v("rewardCoinText", rewardCoinText);
  v("mainMenuUIController", mainMenuUIController);
}

}  // namespace skyvane
