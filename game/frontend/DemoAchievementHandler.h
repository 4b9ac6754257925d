// The achievements screen of the main menu: the open, completed and claimed achievements in three lists, a
// claim that moves a completed one to the claimed list and pays out its rewards through the reward panel, and
// the full reset that wipes every achievement's progress and reloads the menu.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/achievements/Achievements.h"
#include "platform/core/Core.h"

namespace sky {
class Button;
class Canvas;
class Text;
}  // namespace sky

namespace skyvane {

class AchievementsManager;
class MainMenuUIController;

class DemoAchievementHandler : public sky::Behaviour {
 public:
  static constexpr const char* kCompletedNameColour = "<color=#CA8942>";
  static constexpr const char* kCompletedSeparator = " - <color=#A4A2A2>";
  static constexpr const char* kCoinsSuffix = " coins";
  static constexpr const char* kMenuScene = "Main Menu";
  static constexpr float kSceneChangeSeconds = 1.0f;

  sky::Ref<AchievementsManager> achievementsManager;
  // Set in the scene; nothing here uses them.
  sky::Ref<sky::Canvas> mainCanvas;
  int32_t valueIncrement = 0;
  sky::Ref<sky::Button> demoAchievementButton;

  // One row of any list; its first text shows the achievement, its button (when it has one) claims it.
  sky::Ref<sky::GameObject> achievementTemplate;
  sky::Ref<sky::Transform> activeContent;
  sky::Ref<sky::Transform> completedContent;
  sky::Ref<sky::Transform> claimedContent;
  sky::Ref<sky::GameObject> achievementHeader;
  sky::Ref<sky::GameObject> noAchievementText;
  sky::Ref<sky::GameObject> achievementNimbrel;
  sky::Ref<sky::GameObject> rewardPanel;
  sky::Ref<sky::Transform> rewardContent;
  sky::Ref<sky::GameObject> rewardTextTemplate;
  sky::Ref<sky::Button> rewardPanelCloseBtn;
  sky::Ref<sky::Text> rewardCoinText;

  std::map<std::string, sky::Ref<sky::GameObject>> activeListItems;
  std::map<std::string, sky::Ref<sky::GameObject>> completedListItems;
  std::map<std::string, sky::Ref<sky::GameObject>> claimedListItems;
  std::map<std::string, sky::Ref<sky::Text>> rewardTexts;
  sky::Ref<MainMenuUIController> mainMenuUIController;

  void Init();
  void AddActiveAchievements(const Achievements& a);
  void AddCompletedAchievements(const Achievements& a);
  void AddClaimedAchievements(const Achievements& a);
  void RemoveActiveAchievement(const Achievements& a);
  void RemoveCompletedAchievement(const Achievements& a);
  void RemoveClaimedAchievement(const Achievements& a);
  void UpdateCanvas();
  // Claims `a`: the manager moves it to the claimed ones, and its row moves with it.
  void AddReward(const Achievements& a);
  // Pays out every reward's coins (each sent to the score server on its own) and shows the reward panel.
  void ShowRewardPanel(const std::vector<std::shared_ptr<Rewards>>& rewards);
  void SetRewardMessage(const std::string& achievementKey, const std::string& rewardMessage);
  // What a completed row's claim button does: claim, pay out and show the rewards, once per achievement.
  void ClaimAchievement(const std::string& achievementKey);
  void AchievementProgress(const std::string&) {}
  void SetAchievementID(const std::string&) {}
  void OpenPersistentDataPath();
  void ResetAllData();
  void SceneChange();

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  AchievementsManager* Manager() const;
  sky::GameObject* AddRow(const Achievements& a, sky::Transform* content, const std::string& text,
                          std::map<std::string, sky::Ref<sky::GameObject>>& list);
  void RemoveRow(const Achievements& a, std::map<std::string, sky::Ref<sky::GameObject>>& list);
  void ClearRewardTexts();
  sky::Routine SceneChangeAfterReset();
};

}  // namespace skyvane
