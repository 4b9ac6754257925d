/*
 * Shows one achievement as a pop-up that removes itself. SetAchievementData fills the texts and
 * picture; Start fades the group in and slides the card, and the end of the slide starts the
 * coroutine that waits, fades out and destroys the object.
 */
#include "game/achievements/AchievementUIObject.h"

#include "game/achievements/Achievements.h"
#include "platform/tween/Tweening.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"

namespace skyvane {

void AchievementUIObject::SetAchievementData(const Achievements& achievement) {
  if (sky::Text* t = achievementName.Get()) t->set_text(achievement.achievementName);
  if (sky::Text* t = achievementDescription.Get()) t->set_text(achievement.achievementDescription);
  if (sky::Image* image = achievementSprite.Get()) {
    // An achievement without a picture keeps the template's own.
    if (achievement.achievementSprite) image->set_sprite(achievement.achievementSprite);
  }
}

void AchievementUIObject::Start() {
  acheivementAnimation = GetComponent<sky::TweenAnimation>();
  // An assigned card wins. Otherwise the first child is used, and one that isn't a RectTransform
  // gives null and takes the branch without a slide.
  if (!childObject && transform()->childCount() > 0)
    childObject = dynamic_cast<sky::RectTransform*>(transform()->GetChild(0));
  sky::CanvasGroup* group = GetComponent<sky::CanvasGroup>();
  if (group) sky::DOFade(group, 1.0f, kSlideSeconds);
  sky::RectTransform* card = childObject.Get();
  if (!card) {
    // Nothing slides in, but the pop-up still goes away on time.
    DestroyInitiate();
    return;
  }
  // The callback runs after Start has returned, so it holds a Ref and checks it instead of
  // capturing `this`.
  sky::Ref<AchievementUIObject> self(this);
  sky::DOAnchorPosX(card, kSlideToX, kSlideSeconds).SetEase(sky::Ease::InOutQuint).OnComplete([self] {
    if (AchievementUIObject* popup = self.Get()) popup->DestroyInitiate();
  });
}

void AchievementUIObject::DestroyInitiate() { StartCoroutine(FadeOutAndGo()); }

sky::Routine AchievementUIObject::FadeOutAndGo() {
  co_await sky::WaitForSeconds(kShownSeconds);
  // DOFade starts the fade without the coroutine awaiting it, so kAfterFadeSeconds has to cover
  // kFadeOutSeconds or the object goes before the fade ends.
  if (sky::CanvasGroup* group = GetComponent<sky::CanvasGroup>()) sky::DOFade(group, 0.0f, kFadeOutSeconds);
  co_await sky::WaitForSeconds(kAfterFadeSeconds);
  sky::Destroy(gameObject());
}

// The animation reference is left out because Start looks it up.
void AchievementUIObject::Fields(sky::FieldVisitor& v) {
  v("achievementName", achievementName);
  v("achievementDescription", achievementDescription);
  v("achievementSprite", achievementSprite);
  v("childObject", childObject);
}

}  // namespace skyvane
