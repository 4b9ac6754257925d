/*
 * Drives bar fills and panel visibility with tweens. Callbacks go through Refs and check them, so
 * an image or panel destroyed mid-tween is skipped. A drain is tied to its bar or, without one, to
 * its panel, and StopBar kills both.
 */
#include "game/run/HudBars.h"

#include "platform/core/Core.h"
#include "platform/tween/Tweening.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/Image.h"

namespace skyvane::hud {

namespace {
sky::Tween FillTo(sky::Image* bar, float fill, float seconds) {
  sky::Ref<sky::Image> ref(bar);
  return sky::ui_tween::FillAmount(
      sky::TargetOf(bar), [ref] { return ref ? ref->fillAmount() : 0.0f; },
      [ref](float f) {
        if (sky::Image* image = ref.Get()) image->set_fillAmount(f);
      },
      fill, seconds);
}
}  // namespace

void StartDrainingBar(sky::Image* bar, sky::GameObject* panel, float seconds) {
  sky::Ref<sky::GameObject> panelRef(panel);
  auto hide = [panelRef] {
    if (sky::GameObject* p = panelRef.Get()) p->SetActive(false);
  };
  if (bar) {
    // Ends an earlier drain, so two tweens do not fight over the fill when the bar is restarted.
    sky::DOKill(bar);
    bar->set_fillAmount(1.0f);
    if (panel) panel->SetActive(true);
    FillTo(bar, 0.0f, seconds).SetEase(sky::Ease::Linear).OnComplete(hide);
    return;
  }
  if (!panel) return;
  sky::DOKill(panel);
  panel->SetActive(true);
  // The target lets DOKill(panel) find this timer on a restart or in StopBar.
  sky::DOVirtual::DelayedCall(seconds, hide).SetTarget(sky::TargetOf(panel));
}

void StopBar(sky::Image* bar, sky::GameObject* panel) {
  if (bar) sky::DOKill(bar);
  if (panel) {
    sky::DOKill(panel);
    panel->SetActive(false);
  }
}

void TweenFill(sky::Image* bar, float fill, float seconds) {
  if (!bar) return;
  FillTo(bar, fill, seconds);
}

}  // namespace skyvane::hud
