// Everything game code needs for tweens, in one include.
#pragma once

#include "platform/tween/DOTween.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/tween/TweenPath.h"
