/*
 * Owns the pooled tween records and moves them forward step by step. Acquire takes a record from
 * the free list into active_; Update passes it to Advance, which plays the delay, reads the start
 * value, counts loops, writes the eased value and fires callbacks. KillRecord marks a record, and
 * Reclaim returns it to the pool once busy_ is zero, so a running setter or callback keeps its
 * record. A changed generation means a kill, a changed epoch a restart, rewind or forced
 * completion; a step compares both to notice that a callback altered its tween.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/tween/TweenSystem.h"

namespace sky {
namespace {

float SanitizeSeconds(float seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
  Log::Warning(fmt::format("Tween {} {} is not a usable number of seconds; using 0", what, seconds));
  return 0.0f;
}

// Frame times are floats: six frames of 0.1 s add up to a hair under 0.6f. Ends within this much count as
// reached, so a tween does not finish a frame late.
constexpr double kTimeTolerance = 1e-5;

// A negative, zero or non-finite frame time becomes a step of 0. That step still runs: tweens
// without a delay left start, write their value and fire OnUpdate.
double SanitizeStep(float dt) { return std::isfinite(dt) && dt > 0.0f ? static_cast<double>(dt) : 0.0; }

// Keeps busy_ raised while a callback runs, also when it throws.
struct BusyScope {
  explicit BusyScope(int& counter) : c(counter) { ++c; }
  ~BusyScope() { --c; }
  int& c;
};

}  // namespace

TweenManager& TweenManager::Instance() {
  static TweenManager manager(256);
  return manager;
}

TweenManager::TweenManager(std::size_t initialCapacity) { Reserve(initialCapacity); }

TweenManager::~TweenManager() = default;

// Grows by whole chunks, so records already handed out stay where they are; handles and active_
// hold plain pointers to them. The lists are reserved to full capacity so that later pushes, such
// as the one in KillRecord, need no allocation.
void TweenManager::Reserve(std::size_t records) {
  while (Capacity() < records) {
    auto chunk = std::make_unique<TweenRecord[]>(kChunkSize);
    const std::size_t capacity = Capacity() + kChunkSize;
    free_.reserve(capacity);
    active_.reserve(capacity);
    pendingFree_.reserve(capacity);
    // Pushed in reverse so the pool hands out records in address order.
    for (std::size_t i = kChunkSize; i-- > 0;) {
      chunk[i].manager = this;
      free_.push_back(&chunk[i]);
    }
    chunks_.push_back(std::move(chunk));
  }
}

// Resets the plain fields of a pooled record; its callables and path store were already cleared by
// Reclaim. Generation and epoch are left out on purpose: putting generation back would let an old
// handle match the new tween.
TweenRecord* TweenManager::Acquire(float duration) {
  // The first tween made while an engine runs puts the tween step into that engine's frame.
  if (this == &Instance() && Engine::HasCurrent() && attachedEngine_ != &Engine::Current()) {
    Engine::Current().GetOrAddSystem<TweenSystem>();
    attachedEngine_ = &Engine::Current();
  }
  // Grows by at least one chunk, or by half the present capacity when that is more.
  if (free_.empty()) Reserve(Capacity() + std::max<std::size_t>(kChunkSize, Capacity() / 2));
  TweenRecord* r = free_.back();
  free_.pop_back();
  r->inUse = true;
  r->killed = false;
  r->started = false;
  r->playing = true;
  r->complete = false;
  r->delayDone = true;
  r->delayElapsed = 0.0;
  r->position = 0.0;
  r->completedLoops = 0;
  r->duration = SanitizeSeconds(duration, "duration");
  r->delay = 0.0f;
  r->loops = 1;
  r->loopType = LoopType::Restart;
  r->ease = defaultEase_;
  r->overshoot = 0.0f;
  r->period = 0.0f;
  r->autoKill = defaultAutoKill_;
  r->relative = false;
  r->unscaled = false;
  r->hasFrom = false;
  r->ops = &tween_detail::EmptyOps();
  r->pathStore = nullptr;
  r->pathType = PathType::Linear;
  r->pathMode = PathMode::Full3D;
  r->pathResolution = 10;
  r->rotateMode = RotateMode::Fast;
  r->placeOf = nullptr;
  r->placeLocal = false;
  r->placeAxis = -1;
  active_.push_back(r);
  return r;
}

// The store stays owned by pathStores_; the record borrows it until Reclaim clears it and puts it
// on the free list. That list is reserved here to hold every store, so giving one back does not
// allocate.
TweenPathStore* TweenManager::AcquirePathStore() {
  if (freePathStores_.empty()) {
    pathStores_.push_back(std::make_unique<TweenPathStore>());
    freePathStores_.reserve(pathStores_.size());
    return pathStores_.back().get();
  }
  TweenPathStore* store = freePathStores_.back();
  freePathStores_.pop_back();
  return store;
}

Tween TweenManager::DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale) {
  // The wait is the tween's duration rather than its delay, so completing the tween early runs the
  // callback, and a wait of 0 runs it on the next step.
  TweenRecord* r = Acquire(SanitizeSeconds(delay, "delay"));
  r->onComplete = std::move(callback);
  r->unscaled = ignoreTimeScale;
  return Handle(r);
}

void TweenManager::Reclaim() {
  // While a setter or callback is on the stack its record must stay whole, so the work is left for
  // a later call.
  if (busy_ > 0 || pendingFree_.empty()) return;
  // Records leave active_ before they reach the free list; otherwise a reused one could be listed
  // twice.
  active_.erase(std::remove_if(active_.begin(), active_.end(), [](TweenRecord* r) { return r->killed; }),
                active_.end());
  for (TweenRecord* r : pendingFree_) {
    // Dropping the callables here, not at kill time: a callback may be the one that killed its own tween.
    r->get = nullptr;
    r->set = nullptr;
    r->target = TweenTarget{};
    r->onStart = nullptr;
    r->onUpdate = nullptr;
    r->onStepComplete = nullptr;
    r->onComplete = nullptr;
    r->onKill = nullptr;
    if (r->pathStore != nullptr) {
      r->pathStore->points.clear();
      r->pathStore->path.Clear();
      freePathStores_.push_back(r->pathStore);
      r->pathStore = nullptr;
    }
    r->inUse = false;
    free_.push_back(r);
  }
  pendingFree_.clear();
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
  if (busy_ > 0) {
    Log::Error("Tween step requested from inside a tween step or callback; ignored");
    return;
  }
  const double dt = SanitizeStep(deltaTime);
  const double udt = SanitizeStep(unscaledDeltaTime);
  // Takes in the kills made between steps; the call at the end takes in those made during this
  // one.
  Reclaim();
  {
    BusyScope busy(busy_);
    // Tweens created by callbacks during this loop are appended and wait for the next step.
    const std::size_t count = active_.size();
    // Goes by index because a callback may create a tween and make active_ reallocate. Positions
    // hold still meanwhile, as busy_ keeps Reclaim from erasing.
    for (std::size_t i = 0; i < count; ++i) {
      TweenRecord* r = active_[i];
      if (!r->killed) Advance(*r, r->unscaled ? udt : dt);
    }
  }
  Reclaim();
}

// Notes which position the tween writes, so ShiftWorld can move it. The axis must fit the stored
// values: -1 for a whole Vector3, 0 to 2 for a single float, since ShiftWorld picks the value type
// by it.
void TweenManager::MarkPlaceTween(const Tween& tween, const Transform* t, bool local, int axis) {
  TweenRecord* r = tween.Live();
  if (r == nullptr) return;
  r->placeOf = t;
  r->placeLocal = local;
  r->placeAxis = static_cast<int8_t>(axis);
}

namespace {

// With d = 100, an absolute end of 5 that has not started becomes 105 and a relative one stays 5,
// while a started tween from 10 to 15 goes on from 110 to 115.
template <class T>
void ShiftPlain(TweenRecord& r, T d) {
  auto& v = r.As<tween_detail::PlainValues<T>>();
  // Before its start a tween holds only what it was given: an end that is an offset stays one.
  if (r.started || r.hasFrom) v.start += d;
  if (r.started || !r.relative) v.end += d;
}

void ShiftPath(TweenRecord& r, Vector3 d) {
  if (r.pathStore == nullptr) return;
  auto& points = r.pathStore->points;
  if (r.started) {
    r.As<tween_detail::PathValues>().start += d;
    for (Vector3& p : points) p += d;
    // The path was built from the old points, so it has to be rebuilt after they move.
    r.pathStore->path.Build(r.pathType, points.data(), points.size(), r.pathResolution);
  } else if (!r.relative) {
    // Point 0 is passed over before the start, and relative points stay untouched as offsets.
    for (std::size_t i = 1; i < points.size(); ++i) points[i] += d;
  }
}

}  // namespace

// Moves the stored ends of position tweens along when the world is shifted by delta, so they do
// not pull their transforms back to the old coordinates.
void TweenManager::ShiftWorld(Vector3 delta) {
  for (TweenRecord* r : active_) {
    // TargetGone comes last in the test but before placeOf is followed, because the transform may
    // have been destroyed.
    if (!r->inUse || r->killed || r->placeOf == nullptr || TargetGone(*r)) continue;
    const Transform* t = r->placeOf;
    // A local position under a parent does not change when the root moves; without a parent, local
    // is world and must shift.
    if (r->placeLocal && t->parent() != nullptr) continue;
    if (!t->root()->MovesWithWorld()) continue;
    if (r->ops == &tween_detail::PathOps()) {
      ShiftPath(*r, delta);
    } else if (r->placeAxis < 0) {
      ShiftPlain<Vector3>(*r, delta);
    } else {
      ShiftPlain<float>(*r, delta[r->placeAxis]);
    }
  }
}

// A tween without an alive test counts as present, and a test that throws counts as gone. The
// caller decides whether to kill.
bool TweenManager::TargetGone(TweenRecord& r) {
  if (!r.target.alive) return false;
  bool alive = false;
  {
    BusyScope busy(busy_);
    try {
      alive = r.target.alive();
    } catch (...) {
      alive = false;
    }
  }
  return !alive;
}

// Returns whether the caller may go on with this tween. False means the callback killed,
// restarted, rewound or completed it, so the rest of the step no longer applies. Pausing changes
// neither counter, and an exception is logged and treated as a normal return.
bool TweenManager::Fire(TweenRecord& r, TweenCallback& cb) {
  if (!cb) return true;
  const uint32_t generation = r.generation;
  const uint32_t epoch = r.epoch;
  {
    BusyScope busy(busy_);
    try {
      cb();
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Tween callback failed: {}", e.what()));
    } catch (...) {
      Log::Error("Tween callback failed with an unknown exception");
    }
  }
  return r.generation == generation && r.epoch == epoch;
}

bool TweenManager::Startup(TweenRecord& r) {
  bool failed = false;
  {
    BusyScope busy(busy_);
    try {
      r.ops->startup(r);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Tween could not read its start value: {}", e.what()));
      failed = true;
    } catch (...) {
      Log::Error("Tween could not read its start value");
      failed = true;
    }
  }
  // Set before OnStart fires, so a SetDelay or SetRelative made in that callback is ignored.
  r.started = true;
  // Without a start value there is nothing sound to write; the tween is dropped.
  if (failed) KillRecord(r, true);
  return !failed;
}

// loopIndex counts from 0, and odd Yoyo loops run the time backwards before easing: 0.5 s into
// loop 1 of a 2 s tween gives t = 0.25, turned to 0.75. Incremental passes the number of whole
// loops on to the setter. A setter that throws is logged and the tween carries on.
void TweenManager::ApplyAt(TweenRecord& r, int loopIndex, double loopTime) {
  float t = r.duration > 0.0f ? static_cast<float>(loopTime / r.duration) : 1.0f;
  if (r.loopType == LoopType::Yoyo && (loopIndex % 2) == 1) t = 1.0f - t;
  const float eased = EaseEvaluate(r.ease, t, r.overshoot, r.period);
  const int whole = r.loopType == LoopType::Incremental ? loopIndex : 0;
  BusyScope busy(busy_);
  try {
    r.ops->apply(r, whole, eased);
  } catch (const std::exception& e) {
    Log::Error(fmt::format("Tween setter failed: {}", e.what()));
  } catch (...) {
    Log::Error("Tween setter failed with an unknown exception");
  }
}

void TweenManager::Advance(TweenRecord& r, double dt) {
  if (!r.playing) return;
  // Asked only for playing tweens, so a paused one with a lost target stays until it is resumed or
  // otherwise touched.
  if (TargetGone(r)) {
    KillRecord(r, true);
    return;
  }
  if (!r.delayDone) {
    r.delayElapsed += dt;
    if (r.delayElapsed + kTimeTolerance < r.delay) return;
    // With a delay of 0.25 s and steps of 0.1 s, the third step reaches 0.3 and hands 0.05 s to
    // the tween. The max covers a delay counted as over within the tolerance.
    dt = std::max(0.0, r.delayElapsed - r.delay);  // the part of this step left after the delay
    r.delayElapsed = r.delay;
    r.delayDone = true;
  }
  // Rewinding leaves started set, so a replay keeps the first start value and does not fire
  // OnStart again.
  if (!r.started) {
    if (!Startup(r)) return;
    if (!Fire(r, r.onStart)) return;
  }

  int crossed = 0;
  bool finished = false;
  if (r.duration <= 0.0f) {
    // A zero-length loop ends on the step that starts it; endless ones end one loop per step.
    if (r.loops < 0) {
      crossed = 1;
      ++r.completedLoops;
    } else {
      crossed = r.loops - r.completedLoops;
      r.completedLoops = r.loops;
      finished = true;
    }
    r.position = 0.0;
  } else {
    r.position += dt;
    if (r.position + kTimeTolerance >= r.duration) {
      // One long step can end several loops: at 0.4 s of a 0.5 s loop, a step of 0.7 gives 1.1, so
      // 2 loops are crossed and 0.1 s remains. The caps below stop at the loops left and keep the
      // cast to int in range.
      double whole = std::floor((r.position + kTimeTolerance) / r.duration);
      if (r.loops >= 0) whole = std::min(whole, static_cast<double>(r.loops - r.completedLoops));
      whole = std::min(whole, static_cast<double>(INT_MAX / 2));
      crossed = static_cast<int>(whole);
      r.completedLoops += crossed;
      // A loop counted as ended within the tolerance would leave a tiny negative position, hence
      // the lower bound.
      r.position = std::clamp(r.position - whole * r.duration, 0.0, static_cast<double>(r.duration));
      if (r.loops >= 0 && r.completedLoops >= r.loops) {
        finished = true;
        r.position = r.duration;
      }
    }
  }

  // Set before the value is written and callbacks run, so a Restart made from a callback is not
  // overwritten afterwards.
  if (finished) {
    r.complete = true;
    r.playing = false;
  }
  // A finished tween shows the end of its last loop, not the start of the next: 2 Yoyo loops end
  // on loop 1 at t = 1, which is turned to 0, back at the start value.
  ApplyAt(r, finished ? r.completedLoops - 1 : r.completedLoops, r.position);
  if (!Fire(r, r.onUpdate)) return;
  if (r.onStepComplete) {
    for (int i = 0; i < crossed; ++i)
      if (!Fire(r, r.onStepComplete)) return;
  }
  if (finished) {
    if (!Fire(r, r.onComplete)) return;
    if (r.autoKill) KillRecord(r, false);
  }
}

void TweenManager::CompleteRecord(TweenRecord& r) {
  if (!r.inUse || r.killed || r.complete) return;
  if (TargetGone(r)) {
    KillRecord(r, true);
    return;
  }
  // When called from one of this tween's own callbacks, the new epoch makes the outer step stop
  // instead of finishing the tween a second time.
  ++r.epoch;
  r.delayDone = true;
  if (!r.started) {
    if (!Startup(r)) return;
    if (!Fire(r, r.onStart)) return;
  }
  int loopIndex;
  if (r.loops < 0) {
    loopIndex = r.completedLoops;  // endless: finish the loop in progress
    ++r.completedLoops;
  } else {
    loopIndex = std::max(0, r.loops - 1);
    r.completedLoops = r.loops;
  }
  r.position = r.duration;
  r.complete = true;
  r.playing = false;
  ApplyAt(r, loopIndex, r.duration);
  if (!Fire(r, r.onUpdate)) return;
  // Fires once here, however many loops were skipped.
  if (!Fire(r, r.onStepComplete)) return;
  if (!Fire(r, r.onComplete)) return;
  if (r.autoKill) KillRecord(r, false);
}

// Raising the generation makes existing handles inactive before OnKill runs, and the killed flag
// keeps a second kill from queuing the record twice. The record stays in active_ until Reclaim, so
// loops over that list must skip killed ones. With silent, OnKill is not called.
void TweenManager::KillRecord(TweenRecord& r, bool silent) {
  if (!r.inUse || r.killed) return;
  r.killed = true;
  r.playing = false;
  ++r.generation;
  pendingFree_.push_back(&r);
  if (!silent && r.onKill) {
    BusyScope busy(busy_);
    try {
      r.onKill();
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Tween callback failed: {}", e.what()));
    } catch (...) {
      Log::Error("Tween callback failed with an unknown exception");
    }
  }
}

void TweenManager::RewindRecord(TweenRecord& r, bool play, bool includeDelay) {
  if (!r.inUse || r.killed) return;
  if (TargetGone(r)) {
    KillRecord(r, true);
    return;
  }
  ++r.epoch;
  // A tween that has not started has no start value to write back.
  if (r.started) ApplyAt(r, 0, 0.0);
  r.position = 0.0;
  r.completedLoops = 0;
  r.complete = false;
  r.delayElapsed = 0.0;
  r.delayDone = !includeDelay || r.delay <= 0.0f;
  r.playing = play;
}

int TweenManager::Kill(const void* target, bool complete) {
  // Tweens without a target carry a null id, so a null argument would otherwise match them.
  if (target == nullptr) return 0;
  int touched = 0;
  // The count is fixed first, so tweens created by callbacks during the loop are left alone.
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord* r = active_[i];
    if (r->killed || r->target.id != target) continue;
    ++touched;
    if (complete) {
      const uint32_t generation = r->generation;
      CompleteRecord(*r);
      // The generation moved on, so completing already killed the tween through auto-kill or a
      // callback.
      if (r->generation != generation) continue;
    }
    KillRecord(*r, false);
  }
  return touched;
}

int TweenManager::Complete(const void* target) {
  if (target == nullptr) return 0;
  int touched = 0;
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord* r = active_[i];
    // Finished tweens that were kept are passed over, so they are not in the returned count.
    if (r->killed || r->complete || r->target.id != target) continue;
    ++touched;
    CompleteRecord(*r);
  }
  return touched;
}

int TweenManager::Pause(const void* target) {
  if (target == nullptr) return 0;
  int touched = 0;
  for (TweenRecord* r : active_) {
    if (r->killed || r->target.id != target || !r->playing) continue;
    r->playing = false;
    ++touched;
  }
  return touched;
}

int TweenManager::Play(const void* target) {
  if (target == nullptr) return 0;
  int touched = 0;
  for (TweenRecord* r : active_) {
    if (r->killed || r->target.id != target || r->playing || r->complete) continue;
    r->playing = true;
    ++touched;
  }
  return touched;
}

int TweenManager::Restart(const void* target, bool includeDelay) {
  if (target == nullptr) return 0;
  int touched = 0;
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord* r = active_[i];
    // Unlike Play, this takes finished tweens that were kept and plays them again.
    if (r->killed || r->target.id != target) continue;
    RewindRecord(*r, true, includeDelay);
    ++touched;
  }
  return touched;
}

int TweenManager::Rewind(const void* target) {
  if (target == nullptr) return 0;
  int touched = 0;
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord* r = active_[i];
    if (r->killed || r->target.id != target) continue;
    RewindRecord(*r, false, true);
    ++touched;
  }
  return touched;
}

// Paused and finished but kept tweens count too, unless alsoCheckIfPlaying is set; one waiting out
// its delay counts as playing.
bool TweenManager::IsTweening(const void* target, bool alsoCheckIfPlaying) const {
  if (target == nullptr) return false;
  for (const TweenRecord* r : active_) {
    if (r->killed || r->target.id != target) continue;
    if (!alsoCheckIfPlaying || r->playing) return true;
  }
  return false;
}

int TweenManager::KillAll(bool complete) {
  int touched = 0;
  const std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenRecord* r = active_[i];
    if (r->killed) continue;
    ++touched;
    if (complete) {
      const uint32_t generation = r->generation;
      CompleteRecord(*r);
      if (r->generation != generation) continue;
    }
    KillRecord(*r, false);
  }
  return touched;
}

void TweenManager::Clear() {
  // A silent kill runs no callback and leaves active_ alone, so a plain range loop will do.
  for (TweenRecord* r : active_) KillRecord(*r, true);
  Reclaim();
}

// Killed records linger in active_ until Reclaim, so its size would count too many.
int TweenManager::ActiveCount() const {
  int n = 0;
  for (const TweenRecord* r : active_) n += r->killed ? 0 : 1;
  return n;
}

int TweenManager::PlayingCount() const {
  int n = 0;
  for (const TweenRecord* r : active_) n += (!r->killed && r->playing) ? 1 : 0;
  return n;
}

}  // namespace sky
