// Tween shortcuts for interface elements: fades of canvas groups and graphics, image fills, graphic colours and
// anchored positions. Each tween targets the element (kill it with DOKill(element)); anchored-position tweens
// target the RectTransform, so DOKill on it stops those and its transform tweens together. A null element is
// logged and gives an inactive tween.
#pragma once

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace sky {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

Tween DOFade(CanvasGroup* group, float endAlpha, float duration);
Tween DOFade(Graphic* graphic, float endAlpha, float duration);
Tween DOColor(Graphic* graphic, Color endColor, float duration);
Tween DOFillAmount(Image* image, float endFill, float duration);
Tween DOAnchorPos(RectTransform* rect, Vector2 endPosition, float duration);
Tween DOAnchorPosX(RectTransform* rect, float endX, float duration);
Tween DOAnchorPosY(RectTransform* rect, float endY, float duration);

// Lets a TweenAnimation component of a scene file fade, fill, colour and move interface elements.
void RegisterUiTweenKinds();

}  // namespace sky
