#include "game/run/MobileTutorialStep.h"

#include "platform/anim/Animator.h"
#include "platform/tween/Tweening.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTweens.h"

namespace skyvane {

void MobileTutorialStep::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("joystickButton", joystickButton);
  v("direction", direction);
}

void MobileTutorialStep::OnEnable() {
  sky::RectTransform* knob = joystickButton.Get();
  if (!knob) {
    sky::Log::Warning(fmt::format("MobileTutorialStep on '{}': no joystick knob set", gameObject()->name()));
    return;
  }
  sky::Animator* press = knob->GetComponent<sky::Animator>();
  if (press) press->set_enabled(true);

  auto swing = [](sky::Tween t) { t.SetLoops(-1).SetEase(sky::Ease::InOutFlash); };
  // The up card is the first one shown, with the knob still where the layout put it; the others start from
  // the middle so a swing left over from an earlier card does not carry into theirs.
  auto centre = [knob] {
    sky::DOKill(knob);
    knob->set_anchoredPosition({0.0f, 0.0f});
  };
  switch (direction) {
    case Direction::Up:
      swing(sky::DOAnchorPosY(knob, kSwing, kSwingSeconds));
      break;
    case Direction::Right:
      centre();
      swing(sky::DOAnchorPosX(knob, kSwing, kSwingSeconds));
      break;
    case Direction::Left:
      centre();
      swing(sky::DOAnchorPosX(knob, -kSwing, kSwingSeconds));
      break;
    case Direction::Down:
      centre();
      swing(sky::DOAnchorPosY(knob, -kSwing, kSwingSeconds));
      break;
    case Direction::Finish:
      centre();
      if (sky::Image* image = knob->GetComponent<sky::Image>()) image->set_color(sky::Color::white());
      if (press) press->set_enabled(false);
      break;
    default:
      sky::Log::Warning(fmt::format("MobileTutorialStep on '{}': unknown direction {}", gameObject()->name(),
                                    static_cast<int32_t>(direction)));
      break;
  }
}

}  // namespace skyvane
