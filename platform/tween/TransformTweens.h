// Tween shortcuts for transforms: moves (world and local, whole or one axis), paths, rotations and scales,
// and the by-target controls (DOKill, DOComplete...). Every shortcut targets the transform, so DOKill on it
// stops them, and a tween whose transform is destroyed ends silently on its next step.
// A null transform is logged and gives an inactive tween (its settings and callbacks are ignored).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/tween/DOTween.h"
#include "platform/tween/TweenPath.h"

namespace sky {

// The target for a tween that animates `object`: kill-by-target matches its address, and the tween lives only
// as long as the object.
TweenTarget TargetOf(const Object* object);

Tween DOMove(Transform* t, Vector3 endValue, float duration);
Tween DOMoveX(Transform* t, float endValue, float duration);
Tween DOMoveY(Transform* t, float endValue, float duration);
Tween DOMoveZ(Transform* t, float endValue, float duration);
Tween DOLocalMove(Transform* t, Vector3 endValue, float duration);
Tween DOLocalMoveX(Transform* t, float endValue, float duration);
Tween DOLocalMoveY(Transform* t, float endValue, float duration);
Tween DOLocalMoveZ(Transform* t, float endValue, float duration);

// Through `waypoints` from wherever the transform is when the tween starts, at constant speed.
// `resolution` is the number of samples per segment of a curved path.
Tween DOPath(Transform* t, const Vector3* waypoints, std::size_t count, float duration,
             PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D, int resolution = 10);
Tween DOPath(Transform* t, const std::vector<Vector3>& waypoints, float duration,
             PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D, int resolution = 10);
Tween DOLocalPath(Transform* t, const Vector3* waypoints, std::size_t count, float duration,
                  PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D, int resolution = 10);
Tween DOLocalPath(Transform* t, const std::vector<Vector3>& waypoints, float duration,
                  PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D, int resolution = 10);

// To Euler angles in degrees.
Tween DORotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);

// Local scale.
Tween DOScale(Transform* t, Vector3 endValue, float duration);
Tween DOScale(Transform* t, float endValue, float duration);
Tween DOScaleX(Transform* t, float endValue, float duration);
Tween DOScaleY(Transform* t, float endValue, float duration);
Tween DOScaleZ(Transform* t, float endValue, float duration);

// By target: any object a tween was made for (a transform here; an image or a canvas group for the UI
// shortcuts). Each returns the number of tweens touched.
int DOKill(const Object* target, bool complete = false);
int DOComplete(const Object* target);
int DOPause(const Object* target);
int DOPlay(const Object* target);
int DORestart(const Object* target, bool includeDelay = true);
int DORewind(const Object* target);

}  // namespace sky
