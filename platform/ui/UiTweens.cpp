/*
 * Builds tweens that animate interface elements and plugs four of them into TweenAnimation. Each
 * DO function checks its pointer, then hands ui_tween a target, a getter and a setter that reach
 * the element through that raw pointer. The Kind functions find the element on a TweenAnimation's
 * own object, take the end value and duration from its fields and go through the same DO
 * functions; RegisterUiTweenKinds installs them as factories. A missing element ends in a log line
 * and an empty Tween, so callers get a value either way.
 */
#include "platform/ui/UiTweens.h"

#include <fmt/format.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace sky {

namespace {

bool Check(const void* element, const char* shortcut) {
  if (element) return true;
  Log::Error(fmt::format("{}: the element is null; no tween made", shortcut));
  return false;
}

}  // namespace

Tween DOFade(CanvasGroup* g, float end, float duration) {
  if (!Check(g, "DOFade")) return {};
  // The lambdas keep the raw pointer and may run long after this call has returned, so the group
  // must outlive every use the tween makes of them. The same holds for the other shortcuts.
  return ui_tween::Fade(TargetOf(g), [g] { return g->alpha(); }, [g](float a) { g->set_alpha(a); }, end, duration);
}

Tween DOFade(Graphic* g, float end, float duration) {
  if (!Check(g, "DOFade")) return {};
  return ui_tween::Fade(
      TargetOf(g), [g] { return g->color().a; },
      [g](float a) {
        // The colour is read afresh at each step and only its alpha replaced, so red, green and
        // blue set by other code during the fade are kept.
        Color c = g->color();
        c.a = a;
        g->set_color(c);
      },
      end, duration);
}

Tween DOColor(Graphic* g, Color end, float duration) {
  if (!Check(g, "DOColor")) return {};
  // Unlike the fade, this setter writes the whole colour, alpha included, so it and a DOFade on
  // the same graphic write over each other's alpha.
  return ui_tween::ColorTo(TargetOf(g), [g] { return g->color(); }, [g](Color c) { g->set_color(c); }, end, duration);
}

Tween DOFillAmount(Image* image, float end, float duration) {
  if (!Check(image, "DOFillAmount")) return {};
  return ui_tween::FillAmount(TargetOf(image), [image] { return image->fillAmount(); },
                              [image](float f) { image->set_fillAmount(f); }, end, duration);
}

Tween DOAnchorPos(RectTransform* rt, Vector2 end, float duration) {
  if (!Check(rt, "DOAnchorPos")) return {};
  return ui_tween::AnchorPos(TargetOf(rt), [rt] { return rt->anchoredPosition(); },
                             [rt](Vector2 p) { rt->set_anchoredPosition(p); }, end, duration);
}

Tween DOAnchorPosX(RectTransform* rt, float end, float duration) {
  if (!Check(rt, "DOAnchorPosX")) return {};
  // The second argument picks the axis, 0 for x here and 1 for y in DOAnchorPosY; the lambdas
  // still pass the whole position.
  return ui_tween::AnchorPosAxis(
      TargetOf(rt), 0, [rt] { return rt->anchoredPosition(); }, [rt](Vector2 p) { rt->set_anchoredPosition(p); }, end,
      duration);
}

Tween DOAnchorPosY(RectTransform* rt, float end, float duration) {
  if (!Check(rt, "DOAnchorPosY")) return {};
  return ui_tween::AnchorPosAxis(
      TargetOf(rt), 1, [rt] { return rt->anchoredPosition(); }, [rt](Vector2 p) { rt->set_anchoredPosition(p); }, end,
      duration);
}

namespace {

// Prepared tweens of interface kinds, on the TweenAnimation's own object. A missing element is logged and gives
// no tween, like the shortcuts.
Tween FadeKind(TweenAnimation& a) {
  GameObject* go = a.gameObject();
  // The CanvasGroup is asked for first: on an object with both, the group fades and the graphic's
  // own colour stays untouched.
  if (auto* g = go->GetComponent<CanvasGroup>()) return DOFade(g, a.endValueFloat, a.duration);
  if (auto* g = go->GetComponent<Graphic>()) return DOFade(g, a.endValueFloat, a.duration);
  Log::Warning(fmt::format("TweenAnimation on '{}': a fade needs a CanvasGroup or a graphic", go->name()));
  return {};
}

Tween FillKind(TweenAnimation& a) {
  GameObject* go = a.gameObject();
  if (auto* img = go->GetComponent<Image>()) return DOFillAmount(img, a.endValueFloat, a.duration);
  Log::Warning(fmt::format("TweenAnimation on '{}': a fill needs an Image", go->name()));
  return {};
}

Tween AnchorPosKind(TweenAnimation& a) {
  GameObject* go = a.gameObject();
  if (auto* rt = RectTransform::Of(go->transform())) return DOAnchorPos(rt, a.endValueV2, a.duration);
  Log::Warning(fmt::format("TweenAnimation on '{}': an anchored move needs a RectTransform", go->name()));
  return {};
}

Tween ColorKind(TweenAnimation& a) {
  GameObject* go = a.gameObject();
  if (auto* g = go->GetComponent<Graphic>()) return DOColor(g, a.endValueColor, a.duration);
  Log::Warning(fmt::format("TweenAnimation on '{}': a colour tween needs a graphic", go->name()));
  return {};
}

}  // namespace

void RegisterUiTweenKinds() {
  TweenAnimation::SetKindFactory(TweenAnimationType::Fade, &FadeKind);
  TweenAnimation::SetKindFactory(TweenAnimationType::Fill, &FillKind);
  TweenAnimation::SetKindFactory(TweenAnimationType::AnchorPos, &AnchorPosKind);
  TweenAnimation::SetKindFactory(TweenAnimationType::Color, &ColorKind);
}

}  // namespace sky
