// The pop-up that slides in during a run when an achievement completes: its card slides in while the whole
// pop-up fades in, stays two seconds, fades out over one, and the object removes itself two seconds later
// (about 4.35 s in all).
#pragma once

#include "game/achievements/IAchievementPopup.h"
#include "platform/core/Core.h"

namespace sky {
class Image;
class RectTransform;
class Text;
class TweenAnimation;
}  // namespace sky

namespace skyvane {

class AchievementUIObject : public sky::Behaviour, public IAchievementPopup {
 public:
  static constexpr float kSlideToX = 42.0f;
  static constexpr float kSlideSeconds = 0.35f;
  static constexpr float kShownSeconds = 2.0f;
  static constexpr float kFadeOutSeconds = 1.0f;
  static constexpr float kAfterFadeSeconds = 2.0f;

  sky::Ref<sky::Text> achievementName;
  sky::Ref<sky::Text> achievementDescription;
  sky::Ref<sky::Image> achievementSprite;
  // The object's own tween animation; found when the pop-up starts, the slide is made in code.
  sky::Ref<sky::TweenAnimation> acheivementAnimation;
  // The sliding part: the first child's rectangle.
  sky::Ref<sky::RectTransform> childObject;

  void SetAchievementData(const Achievements& achievement) override;
  void DestroyInitiate();

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  sky::Routine FadeOutAndGo();
};

}  // namespace skyvane
