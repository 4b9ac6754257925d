// A handle to a running tween, with the chained settings game code writes after creating one:
//   DOMoveZ(t, z - 1.5f, 1.0f).SetEase(Ease::InOutQuad).OnComplete([this] { Arm(); });
// The handle is a generation-checked reference to a pooled record: once the tween is killed (or completes and
// auto-kills) every call on the handle is a harmless no-op and the queries report an inactive tween.
#pragma once

#include <cstdint>

#include "platform/tween/Ease.h"
#include "platform/tween/SmallFunction.h"

namespace sky {

struct TweenRecord;
class TweenManager;

// Values are stored in scene files.
enum class LoopType : int32_t {
  Restart = 0,      // every loop starts again from the start value
  Yoyo = 1,         // odd loops play backwards
  Incremental = 2,  // every loop continues from where the last one ended
};

// Values are stored in scene files.
enum class RotateMode : int32_t {
  Fast = 0,           // to the end angles by the shortest turn on each axis
  FastBeyond360 = 1,  // straight from the start angles to the end angles, whole turns included
  WorldAxisAdd = 2,   // adds the angles about the world axes
  LocalAxisAdd = 3,   // adds the angles about the object's own axes
};

using TweenCallback = SmallFunction<void()>;

// What a tween animates, for kill-by-target and for dying with it. `id` is compared by address only; `alive`
// (optional) is asked before every step, and a tween whose target is gone is dropped without callbacks.
struct TweenTarget {
  const void* id = nullptr;
  SmallFunction<bool(), 32> alive;

  TweenTarget() = default;
  TweenTarget(const void* targetId) : id(targetId) {}
  template <class F>
  TweenTarget(const void* targetId, F&& isAlive) : id(targetId), alive(std::forward<F>(isAlive)) {}
};

class Tween {
 public:
  Tween() = default;

  // Settings. Delay and relative only matter before the tween has started.
  Tween& SetEase(Ease ease);
  // `overshoot` is the Back overshoot, the Elastic amplitude or the Flash count; `period` the Elastic period.
  Tween& SetEase(Ease ease, float overshoot, float period = 0.0f);
  Tween& SetDelay(float seconds);
  // `loops` 1 plays once; -1 (any negative value) loops forever; 0 counts as 1.
  Tween& SetLoops(int loops, LoopType loopType = LoopType::Restart);
  // The end value is added to the value the tween starts from.
  Tween& SetRelative(bool relative = true);
  // With auto-kill off a finished tween stays, parked at its end, and can be restarted.
  Tween& SetAutoKill(bool autoKill = true);
  // true: runs on unscaled time, so a time scale of 0 (pause) does not hold it.
  Tween& SetUpdate(bool independentUpdate);
  Tween& SetTarget(TweenTarget target);

  // Callbacks, called in this order within a step: OnStart (once, when the delay is over), OnUpdate (after the
  // value is set), OnStepComplete (each finished loop), OnComplete (after the last loop), OnKill.
  Tween& OnStart(TweenCallback callback);
  Tween& OnUpdate(TweenCallback callback);
  Tween& OnStepComplete(TweenCallback callback);
  Tween& OnComplete(TweenCallback callback);
  Tween& OnKill(TweenCallback callback);

  // Control.
  void Play();
  void Pause();
  void TogglePause();
  // Back to the start value and playing again; the delay plays again when `includeDelay`.
  void Restart(bool includeDelay = true);
  // Back to the start value, paused.
  void Rewind();
  // Jumps to the end value (the end of the last loop; for endless loops, the end of the current one) and runs
  // the completion callbacks. With auto-kill on the tween is then killed.
  void Complete();
  // Stops the tween for good. With `complete` it first jumps to the end as Complete() does.
  void Kill(bool complete = false);

  // Queries.
  bool IsActive() const;
  bool IsPlaying() const;
  bool IsComplete() const;
  // Seconds played in the current loop, or in all loops with `includeLoops` (the delay is not counted).
  float Elapsed(bool includeLoops = true) const;
  // One loop's length, or all loops' with `includeLoops` (infinity for endless loops).
  float Duration(bool includeLoops = true) const;
  // Progress through the current loop, 0..1.
  float ElapsedPercentage() const;
  int CompletedLoops() const;
  int Loops() const;
  float Delay() const;
  const void* target() const;

  friend bool operator==(const Tween& a, const Tween& b) { return a.record_ == b.record_ && a.generation_ == b.generation_; }

 private:
  friend class TweenManager;
  Tween(TweenRecord* record, uint32_t generation) : record_(record), generation_(generation) {}
  TweenRecord* Live() const;

  TweenRecord* record_ = nullptr;
  uint32_t generation_ = 0;
};

// The name the usual tween library gives the handle of a single-value tween.
using Tweener = Tween;

}  // namespace sky
