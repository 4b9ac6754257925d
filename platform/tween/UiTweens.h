// Tweens of interface elements in a generic form: a fade of an alpha, a fill amount, a colour and an anchored
// position (whole or one axis), each reached through a getter and a setter, with the element as the target.
// The UI toolkit wraps these in typed shortcuts, a few lines each, so this module does not depend on it:
//   inline Tween DOFade(CanvasGroup* g, float end, float duration) {
//     return ui_tween::Fade(TargetOf(g), [g] { return g->alpha(); }, [g](float a) { g->set_alpha(a); },
//                           end, duration);
//   }
// TargetOf (TransformTweens.h) makes the element the tween's target, so DOKill(image) stops it and the tween
// ends with the element.
#pragma once

#include <utility>

#include "platform/core/Math.h"
#include "platform/tween/DOTween.h"

namespace sky::ui_tween {

// Alpha of a canvas group, an image or a text, to `endAlpha`.
template <class G, class S>
Tween Fade(TweenTarget target, G&& getAlpha, S&& setAlpha, float endAlpha, float duration) {
  return DOTween::To(std::forward<G>(getAlpha), std::forward<S>(setAlpha), endAlpha, duration)
      .SetTarget(std::move(target));
}

// Fill amount of an image. The end value is passed on as it is: a bar asked to go below 0 is clamped by the
// image when it is drawn, not here, so a tween's end value stays what the caller computed.
template <class G, class S>
Tween FillAmount(TweenTarget target, G&& getFill, S&& setFill, float endFill, float duration) {
  return DOTween::To(std::forward<G>(getFill), std::forward<S>(setFill), endFill, duration)
      .SetTarget(std::move(target));
}

template <class G, class S>
Tween ColorTo(TweenTarget target, G&& getColor, S&& setColor, Color endColor, float duration) {
  return DOTween::To(std::forward<G>(getColor), std::forward<S>(setColor), endColor, duration)
      .SetTarget(std::move(target));
}

template <class G, class S>
Tween AnchorPos(TweenTarget target, G&& getPos, S&& setPos, Vector2 endPos, float duration) {
  return DOTween::To(std::forward<G>(getPos), std::forward<S>(setPos), endPos, duration).SetTarget(std::move(target));
}

// One axis (0 = x, 1 = y) of an anchored position. The other axis is read back on every step, so an x and a y
// tween of the same element run side by side.
template <class G, class S>
Tween AnchorPosAxis(TweenTarget target, int axis, G getPos, S setPos, float endValue, float duration) {
  const int a = axis == 0 ? 0 : 1;
  return DOTween::To([getPos, a]() mutable { return getPos()[a]; },
                     [getPos, setPos, a](float v) mutable {
                       Vector2 p = getPos();
                       p[a] = v;
                       setPos(p);
                     },
                     endValue, duration)
      .SetTarget(std::move(target));
}

}  // namespace sky::ui_tween
