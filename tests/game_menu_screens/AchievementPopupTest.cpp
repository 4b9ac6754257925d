// The pop-up of a completed achievement during a single-player run, from the game's own template and the
// gameplay scene's pop-up area: it slides in, shows the achievement, fades and goes by itself.
#include <gtest/gtest.h>

#include "game/achievements/AchievementUIObject.h"
#include "game/achievements/AchievementsManager.h"
#include "game/core/GamePreferences.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/game_menu_screens/MenuScreensFixture.h"

namespace skyvane::test {
namespace {

using AchievementPopupTest = MenuScreensTest;

TEST_F(AchievementPopupTest, ACompletionInARunSlidesThePopUpInAndItGoesAboutFourSecondsLater) {
  sky::PlayerPrefs::SetInt(GamePreferences::TutorialKey, 1);
  ReachMenu();
  Click("PlaySinglePlayer");
  ASSERT_TRUE(StepUntil([] { return sky::SceneManager::GetActiveScene().name() == "Gameplay"; }));
  Step();
  AchievementsManager* manager = Hub()->_AchievementManager.Get();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->achievementTemplate) << "the game's manager has its pop-up template";
  sky::Transform* area = manager->achievementContent.Get();
  ASSERT_NE(area, nullptr) << "the run gave the manager its pop-up area";
  ASSERT_EQ(area->childCount(), 0);

  AchievementConfig score;
  score.isIncremental = true;
  score.achievementType = AchievementType::Score;
  score.value = 1000.0f;
  manager->UpdateAchievementProgress(score);
  ASSERT_EQ(area->childCount(), 1);
  auto* popup = area->GetChild(0)->gameObject()->GetComponent<AchievementUIObject>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->achievementName->text(), "First Thousand");
  EXPECT_EQ(popup->achievementDescription->text(), "Score 1,000 in a run.");
  const float shownAt = sky::Time::time();

  // A second completion at the same moment (one pickup can finish two) stacks below the first, readable.
  manager->ShowAchievement(*manager->GetCompletedAchievementsList().at("achv_run_1000"));
  Step();
  ASSERT_EQ(area->childCount(), 2);
  auto* first = dynamic_cast<sky::RectTransform*>(area->GetChild(0));
  auto* second = dynamic_cast<sky::RectTransform*>(area->GetChild(1));
  ASSERT_TRUE(first && second);
  EXPECT_LE(second->anchoredPosition().y, first->anchoredPosition().y - first->rect().height);

  // Slid in and fully shown after the slide's 0.35 s.
  ASSERT_TRUE(StepUntil([&] { return sky::Time::time() - shownAt > 0.45f; }, 2.0));
  ASSERT_TRUE(popup->childObject);
  EXPECT_FLOAT_EQ(popup->childObject->anchoredPosition().x, AchievementUIObject::kSlideToX);
  sky::CanvasGroup* group = popup->GetComponent<sky::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f);

  // Faded out after its two seconds on screen, and gone about 4.35 s after it came.
  ASSERT_TRUE(StepUntil([&] { return sky::Time::time() - shownAt > 3.5f; }, 5.0));
  EXPECT_EQ(area->childCount(), 2);
  EXPECT_LT(group->alpha(), 0.05f);
  ASSERT_TRUE(StepUntil([&] { return area->childCount() == 0; }, 3.0));
  EXPECT_NEAR(sky::Time::time() - shownAt, 4.35f, 0.1f);
}

}  // namespace
}  // namespace skyvane::test
