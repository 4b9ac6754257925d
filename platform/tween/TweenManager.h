// Owns every tween: a pool of records in fixed-size chunks (addresses never move, so a callback may create
// tweens while the step runs), the list of live tweens in creation order, and the once-a-frame step.
// Killed records go back to the pool only between steps, so a callback can kill its own tween safely.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenRecord.h"

namespace sky {

class TweenManager {
 public:
  // The engine's manager: stepped once a frame after the game's updates.
  static TweenManager& Instance();

  explicit TweenManager(std::size_t initialCapacity = 0);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Advances every playing tween: game-time tweens by `deltaTime`, unscaled ones by `unscaledDeltaTime`.
  // Tweens created during the step first move on the next one.
  void Update(float deltaTime, float unscaledDeltaTime);

  // A tween of any value the getter and setter reach. The getter is called once, when the tween starts.
  template <class T, class G, class S>
  Tween To(G&& getter, S&& setter, const T& endValue, float duration);
  // A tween between two given values; it reads nothing, so a value tween with only an update callback works.
  template <class T, class S>
  Tween FromTo(const T& startValue, const T& endValue, float duration, S&& setter);
  // A rotation to Euler angles (degrees); getter and setter work on quaternions.
  template <class G, class S>
  Tween Rotate(G&& getter, S&& setter, Vector3 endEuler, float duration, RotateMode mode);
  // A move through `count` waypoints, starting from the position the getter reads when the tween starts.
  template <class G, class S>
  Tween Path(G&& getter, S&& setter, const Vector3* waypoints, std::size_t count, float duration,
             PathType type, PathMode mode, int resolution);
  // Nothing but time: fires OnComplete after `delay` seconds.
  Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale);

  // By target (the address given to SetTarget or a shortcut). Each returns the number of tweens it touched.
  int Kill(const void* target, bool complete = false);
  int Complete(const void* target);
  int Pause(const void* target);
  int Play(const void* target);
  int Restart(const void* target, bool includeDelay = true);
  int Rewind(const void* target);
  bool IsTweening(const void* target, bool alsoCheckIfPlaying = false) const;
  int KillAll(bool complete = false);
  // The world was moved by `delta` (Engine::ShiftWorld): moves of a transform's place keep their start and end
  // where they were relative to the world. Tweens of interface on the screen and of children's local places stay.
  void ShiftWorld(Vector3 delta);
  // Marks `tween` as a move of `t`'s place (see ShiftWorld); `axis` -1 for all three axes.
  static void MarkPlaceTween(const Tween& tween, const Transform* t, bool local, int axis);

  // Drops every tween without calling anything (the engine is shutting down, or a test starts afresh).
  void Clear();

  int ActiveCount() const;   // live tweens (playing, paused or parked at their end)
  int PlayingCount() const;
  std::size_t Capacity() const { return chunks_.size() * kChunkSize; }
  // Grows the pool to at least `records`, so the first busy frame does not allocate.
  void Reserve(std::size_t records);

  void SetDefaultEase(Ease ease) { defaultEase_ = ease == Ease::Unset ? Ease::OutQuad : ease; }
  Ease defaultEase() const { return defaultEase_; }
  void SetDefaultAutoKill(bool autoKill) { defaultAutoKill_ = autoKill; }

 private:
  friend class Tween;
  friend class TweenSystem;
  static constexpr std::size_t kChunkSize = 64;

  TweenRecord* Acquire(float duration);
  TweenPathStore* AcquirePathStore();
  Tween Handle(TweenRecord* r) const { return Tween(r, r->generation); }
  void Reclaim();
  void Advance(TweenRecord& r, double dt);
  bool Startup(TweenRecord& r);  // false when the start value could not be read and the tween was dropped
  void ApplyAt(TweenRecord& r, int loopIndex, double loopTime);
  void CompleteRecord(TweenRecord& r);
  void KillRecord(TweenRecord& r, bool silent);
  void RewindRecord(TweenRecord& r, bool play, bool includeDelay);
  bool TargetGone(TweenRecord& r);
  // Runs a callback and reports whether the record is still the same tween in the same state afterwards.
  bool Fire(TweenRecord& r, TweenCallback& cb);

  std::vector<std::unique_ptr<TweenRecord[]>> chunks_;
  std::vector<TweenRecord*> free_;
  std::vector<TweenRecord*> active_;
  std::vector<TweenRecord*> pendingFree_;
  std::vector<std::unique_ptr<TweenPathStore>> pathStores_;
  std::vector<TweenPathStore*> freePathStores_;
  Ease defaultEase_ = Ease::OutQuad;
  bool defaultAutoKill_ = true;
  int busy_ = 0;  // > 0 while stepping or inside a callback: records are not recycled then
  // The engine whose after-update phase steps this manager (only the engine's manager attaches).
  const void* attachedEngine_ = nullptr;
};

// ---- templates ----

template <class T, class G, class S>
Tween TweenManager::To(G&& getter, S&& setter, const T& endValue, float duration) {
  TweenRecord* r = Acquire(duration);
  r->get = [g = std::forward<G>(getter)](void* out) mutable { *static_cast<T*>(out) = static_cast<T>(g()); };
  r->set = [s = std::forward<S>(setter)](const void* in) mutable { s(*static_cast<const T*>(in)); };
  r->ops = &tween_detail::PlainOps<T>::kOps;
  r->Emplace(tween_detail::PlainValues<T>{endValue, endValue, {}});
  return Handle(r);
}

template <class T, class S>
Tween TweenManager::FromTo(const T& startValue, const T& endValue, float duration, S&& setter) {
  TweenRecord* r = Acquire(duration);
  if constexpr (!std::is_same_v<std::decay_t<S>, std::nullptr_t>) {
    r->set = [s = std::forward<S>(setter)](const void* in) mutable { s(*static_cast<const T*>(in)); };
  }
  r->hasFrom = true;
  r->ops = &tween_detail::PlainOps<T>::kOps;
  r->Emplace(tween_detail::PlainValues<T>{startValue, endValue, {}});
  return Handle(r);
}

template <class G, class S>
Tween TweenManager::Rotate(G&& getter, S&& setter, Vector3 endEuler, float duration, RotateMode mode) {
  TweenRecord* r = Acquire(duration);
  r->get = [g = std::forward<G>(getter)](void* out) mutable { *static_cast<Quaternion*>(out) = g(); };
  r->set = [s = std::forward<S>(setter)](const void* in) mutable { s(*static_cast<const Quaternion*>(in)); };
  r->ops = &tween_detail::RotationOps();
  r->rotateMode = mode;
  r->Emplace(tween_detail::RotationValues{Quaternion::identity(), {}, endEuler, {}});
  return Handle(r);
}

template <class G, class S>
Tween TweenManager::Path(G&& getter, S&& setter, const Vector3* waypoints, std::size_t count, float duration,
                         PathType type, PathMode mode, int resolution) {
  TweenRecord* r = Acquire(duration);
  r->get = [g = std::forward<G>(getter)](void* out) mutable { *static_cast<Vector3*>(out) = g(); };
  r->set = [s = std::forward<S>(setter)](const void* in) mutable { s(*static_cast<const Vector3*>(in)); };
  r->ops = &tween_detail::PathOps();
  r->pathType = type;
  r->pathMode = mode;
  r->pathResolution = resolution;
  r->pathStore = AcquirePathStore();
  // Slot 0 is kept for the start position, which is only known when the tween starts.
  auto& points = r->pathStore->points;
  points.resize(count + 1);
  for (std::size_t i = 0; i < count; ++i) points[i + 1] = waypoints[i];
  r->Emplace(tween_detail::PathValues{});
  return Handle(r);
}

}  // namespace sky
