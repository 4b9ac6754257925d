/*
 * Makes tweens that animate a transform's position, rotation or scale by handing the tween manager
 * a getter and a setter for it. The public shortcuts choose a property, and an axis where one
 * applies, and pass them to shared builders; rotations go to the manager directly. Each tween
 * built here is tied to its transform as target, with a check of whether the object still exists,
 * and the by-target calls at the end find tweens through that same target. A null transform gives
 * a logged warning and an empty tween.
 */
#include "platform/tween/TransformTweens.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/tween/TweenManager.h"

namespace sky {
namespace {

// Captured by the getters and setters, so one pair of functions serves the three properties. A new
// member needs a case in both Read and Write, and MarkPlace would treat it as a place, since it
// excludes only the scale.
enum class Prop { Position, LocalPosition, LocalScale };

Vector3 Read(const Transform* t, Prop p) {
  switch (p) {
    case Prop::Position: return t->position();
    case Prop::LocalPosition: return t->localPosition();
    case Prop::LocalScale: return t->localScale();
  }
  return {};
}

void Write(Transform* t, Prop p, Vector3 v) {
  switch (p) {
    case Prop::Position: t->set_position(v); break;
    case Prop::LocalPosition: t->set_localPosition(v); break;
    case Prop::LocalScale: t->set_localScale(v); break;
  }
}

// Callers test this before building anything, because the getters and setters dereference the
// pointer without a check of their own. The shortcut's name is passed along so that the warning
// shows which call was at fault.
bool Check(const Transform* t, const char* shortcut) {
  if (t != nullptr) return true;
  Log::Warning(fmt::format("{} was given no transform; no tween was made", shortcut));
  return false;
}

// Moves of the place (not the scale) go with the world when it is shifted back towards the origin.
Tween MarkPlace(Tween tween, const Transform* t, Prop p, int axis) {
  // The third argument tells local from world positions. The axis is 0 to 2 for a single component
  // and -1 when the tween drives the whole vector.
  if (p != Prop::LocalScale) TweenManager::MarkPlaceTween(tween, t, p == Prop::LocalPosition, axis);
  return tween;
}

Tween Whole(Transform* t, Prop p, Vector3 end, float duration, const char* shortcut) {
  if (!Check(t, shortcut)) return {};
  // The lambdas hold a plain pointer, which does not keep the transform alive. The target set here
  // carries the liveness check, so a tween built without it would have no means of noticing that
  // the transform is gone.
  return MarkPlace(TweenManager::Instance()
                       .To<Vector3>([t, p] { return Read(t, p); }, [t, p](Vector3 v) { Write(t, p, v); }, end,
                                    duration)
                       .SetTarget(TargetOf(t)),
                   t, p, -1);
}

// One axis: the other two are read back on every step, so tweens of different axes of one transform (a coin
// flying to the counter on x and y at once) do not undo each other.
Tween Axis(Transform* t, Prop p, int axis, float end, float duration, const char* shortcut) {
  if (!Check(t, shortcut)) return {};
  return MarkPlace(TweenManager::Instance()
                       .To<float>([t, p, axis] { return Read(t, p)[axis]; },
                                  [t, p, axis](float x) {
                                    // Reads the vector at the moment of writing, not when the
                                    // tween was made. With a current value of (1, 2, 3), axis 1
                                    // and x = 5, it writes (1, 5, 3). Two tweens on the same axis
                                    // would still overwrite each other.
                                    Vector3 v = Read(t, p);
                                    v[axis] = x;
                                    Write(t, p, v);
                                  },
                                  end, duration)
                       .SetTarget(TargetOf(t)),
                   t, p, axis);
}

Tween PathOf(Transform* t, bool local, const Vector3* waypoints, std::size_t count, float duration,
             PathType pathType, PathMode pathMode, int resolution, const char* shortcut) {
  if (!Check(t, shortcut)) return {};
  // A null array is passed on as an empty path whatever count says, so the pointer is not read
  // past nothing.
  if (waypoints == nullptr) count = 0;
  const Prop p = local ? Prop::LocalPosition : Prop::Position;
  return MarkPlace(TweenManager::Instance()
                       .Path([t, p] { return Read(t, p); }, [t, p](Vector3 v) { Write(t, p, v); }, waypoints,
                             count, duration, pathType, pathMode, resolution)
                       .SetTarget(TargetOf(t)),
                   t, p, -1);
}

}  // namespace

// Pairs the object's address, which identifies the target, with a check that can outlive the
// object. Slot and generation are copied now, while the object is known to exist; the check asks
// the registry with those numbers and does not touch the object's memory. A null object gives an
// empty target.
TweenTarget TargetOf(const Object* object) {
  if (object == nullptr) return {};
  const uint32_t slot = object->handleSlot(), gen = object->handleGen();
  return TweenTarget(object, [slot, gen] { return ObjectRegistry::Alive(slot, gen); });
}

Tween DOMove(Transform* t, Vector3 endValue, float duration) {
  return Whole(t, Prop::Position, endValue, duration, "DOMove");
}
// The single-axis shortcuts pass 0, 1 or 2 for x, y or z, used as the index into the vector.
Tween DOMoveX(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::Position, 0, endValue, duration, "DOMoveX");
}
Tween DOMoveY(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::Position, 1, endValue, duration, "DOMoveY");
}
Tween DOMoveZ(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::Position, 2, endValue, duration, "DOMoveZ");
}
// Same builder as DOMove, but the end value is in local space, and the tween is marked as local
// for shifts of the world.
Tween DOLocalMove(Transform* t, Vector3 endValue, float duration) {
  return Whole(t, Prop::LocalPosition, endValue, duration, "DOLocalMove");
}
Tween DOLocalMoveX(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::LocalPosition, 0, endValue, duration, "DOLocalMoveX");
}
Tween DOLocalMoveY(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::LocalPosition, 1, endValue, duration, "DOLocalMoveY");
}
Tween DOLocalMoveZ(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::LocalPosition, 2, endValue, duration, "DOLocalMoveZ");
}

Tween DOPath(Transform* t, const Vector3* waypoints, std::size_t count, float duration, PathType pathType,
             PathMode pathMode, int resolution) {
  return PathOf(t, false, waypoints, count, duration, pathType, pathMode, resolution, "DOPath");
}
Tween DOPath(Transform* t, const std::vector<Vector3>& waypoints, float duration, PathType pathType,
             PathMode pathMode, int resolution) {
  // An empty vector may return a null data pointer; its size is then 0, which PathOf accepts.
  return PathOf(t, false, waypoints.data(), waypoints.size(), duration, pathType, pathMode, resolution, "DOPath");
}
Tween DOLocalPath(Transform* t, const Vector3* waypoints, std::size_t count, float duration, PathType pathType,
                  PathMode pathMode, int resolution) {
  return PathOf(t, true, waypoints, count, duration, pathType, pathMode, resolution, "DOLocalPath");
}
Tween DOLocalPath(Transform* t, const std::vector<Vector3>& waypoints, float duration, PathType pathType,
                  PathMode pathMode, int resolution) {
  return PathOf(t, true, waypoints.data(), waypoints.size(), duration, pathType, pathMode, resolution,
                "DOLocalPath");
}

// Bypasses the shared builders because the end is given as Euler angles while the transform is
// read and written as a quaternion; the manager's Rotate takes both, and the mode. It is not
// marked as a place tween, as shifting the world leaves rotations unchanged.
Tween DORotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode) {
  if (!Check(t, "DORotate")) return {};
  return TweenManager::Instance()
      .Rotate([t] { return t->rotation(); }, [t](Quaternion q) { t->set_rotation(q); }, endEuler, duration, mode)
      .SetTarget(TargetOf(t));
}
// Differs from DORotate in reading and writing the local rotation, so the end angles are relative
// to the parent.
Tween DOLocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode) {
  if (!Check(t, "DOLocalRotate")) return {};
  return TweenManager::Instance()
      .Rotate([t] { return t->localRotation(); }, [t](Quaternion q) { t->set_localRotation(q); }, endEuler,
              duration, mode)
      .SetTarget(TargetOf(t));
}

Tween DOScale(Transform* t, Vector3 endValue, float duration) {
  return Whole(t, Prop::LocalScale, endValue, duration, "DOScale");
}
// Spreads one number over the three axes: 2 ends at (2, 2, 2), even when the starting scale is
// uneven.
Tween DOScale(Transform* t, float endValue, float duration) {
  return Whole(t, Prop::LocalScale, {endValue, endValue, endValue}, duration, "DOScale");
}
// Goes through the same single-axis builder as the moves, so x, y and z scales can run together on
// one transform.
Tween DOScaleX(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::LocalScale, 0, endValue, duration, "DOScaleX");
}
Tween DOScaleY(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::LocalScale, 1, endValue, duration, "DOScaleY");
}
Tween DOScaleZ(Transform* t, float endValue, float duration) {
  return Axis(t, Prop::LocalScale, 2, endValue, duration, "DOScaleZ");
}

// Like TargetOf, these take a const Object*, so a pointer to a derived class is converted to the
// same base address before it reaches the manager. Pass the transform itself, since that is the
// target the shortcuts above set. The result is the number of tweens touched.
int DOKill(const Object* target, bool complete) { return TweenManager::Instance().Kill(target, complete); }
int DOComplete(const Object* target) { return TweenManager::Instance().Complete(target); }
int DOPause(const Object* target) { return TweenManager::Instance().Pause(target); }
int DOPlay(const Object* target) { return TweenManager::Instance().Play(target); }
int DORestart(const Object* target, bool includeDelay) {
  return TweenManager::Instance().Restart(target, includeDelay);
}
int DORewind(const Object* target) { return TweenManager::Instance().Rewind(target); }

}  // namespace sky
