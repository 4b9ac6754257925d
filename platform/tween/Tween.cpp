/*
 * Turns each call on a handle into a read or write of the pooled record it points to. Live() gives
 * null for a stale handle, so setters then change nothing and queries give a zero, false or null
 * default. Settings write record fields that the manager's later steps read, while restarting,
 * rewinding, completing and killing go through the manager because they may run setters or
 * callbacks or retire the record. Delay and relative are taken up only until the tween starts.
 */
#include "platform/tween/Tween.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenRecord.h"

namespace sky {

// A kill raises the record's generation at once, so handles made before it stop matching even
// while the record waits to be reused. The pointer can still be read, as the pool keeps its
// records at fixed addresses.
TweenRecord* Tween::Live() const {
  if (record_ == nullptr || record_->generation != generation_ || !record_->inUse || record_->killed) return nullptr;
  return record_;
}

Tween& Tween::SetEase(Ease ease) { return SetEase(ease, 0.0f, 0.0f); }

Tween& Tween::SetEase(Ease ease, float overshoot, float period) {
  if (TweenRecord* r = Live()) {
    // The default is looked up now, so a later change of it leaves this tween as it is.
    r->ease = ease == Ease::Unset ? r->manager->defaultEase() : ease;
    r->overshoot = std::isfinite(overshoot) ? overshoot : 0.0f;
    r->period = std::isfinite(period) ? period : 0.0f;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (TweenRecord* r = Live()) {
    if (r->started) return *this;  // too late: the delay has already been played
    if (!std::isfinite(seconds) || seconds < 0.0f) {
      Log::Warning(fmt::format("Tween delay {} is not a usable number of seconds; using 0", seconds));
      seconds = 0.0f;
    }
    r->delay = seconds;
    // The count starts over, so calling this in the middle of a delay waits the full new delay
    // from here.
    r->delayElapsed = 0.0;
    r->delayDone = seconds <= 0.0f;
  }
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType loopType) {
  if (TweenRecord* r = Live()) {
    r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    r->loopType = loopType;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (TweenRecord* r = Live()) {
    if (!r->started) r->relative = relative;
  }
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (TweenRecord* r = Live()) r->autoKill = autoKill;
  return *this;
}

Tween& Tween::SetUpdate(bool independentUpdate) {
  if (TweenRecord* r = Live()) r->unscaled = independentUpdate;
  return *this;
}

Tween& Tween::SetTarget(TweenTarget target) {
  if (TweenRecord* r = Live()) r->target = std::move(target);
  return *this;
}

Tween& Tween::OnStart(TweenCallback callback) {
  if (TweenRecord* r = Live()) r->onStart = std::move(callback);
  return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
  if (TweenRecord* r = Live()) r->onUpdate = std::move(callback);
  return *this;
}

Tween& Tween::OnStepComplete(TweenCallback callback) {
  if (TweenRecord* r = Live()) r->onStepComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
  if (TweenRecord* r = Live()) r->onComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnKill(TweenCallback callback) {
  if (TweenRecord* r = Live()) r->onKill = std::move(callback);
  return *this;
}

void Tween::Play() {
  if (TweenRecord* r = Live()) {
    // A finished tween that was kept needs Restart or Rewind first, as both clear complete.
    if (!r->complete) r->playing = true;
  }
}

void Tween::Pause() {
  if (TweenRecord* r = Live()) r->playing = false;
}

void Tween::TogglePause() {
  if (TweenRecord* r = Live()) {
    if (r->playing) {
      r->playing = false;
    } else if (!r->complete) {
      r->playing = true;
    }
  }
}

void Tween::Restart(bool includeDelay) {
  if (TweenRecord* r = Live()) r->manager->RewindRecord(*r, true, includeDelay);
}

void Tween::Rewind() {
  if (TweenRecord* r = Live()) r->manager->RewindRecord(*r, false, true);
}

void Tween::Complete() {
  if (TweenRecord* r = Live()) r->manager->CompleteRecord(*r);
}

void Tween::Kill(bool complete) {
  TweenRecord* r = Live();
  if (r == nullptr) return;
  TweenManager* manager = r->manager;
  if (complete) {
    manager->CompleteRecord(*r);
    if (Live() == nullptr) return;  // completing auto-killed it
  }
  manager->KillRecord(*r, false);
}

bool Tween::IsActive() const { return Live() != nullptr; }

bool Tween::IsPlaying() const {
  const TweenRecord* r = Live();
  return r != nullptr && r->playing;
}

bool Tween::IsComplete() const {
  const TweenRecord* r = Live();
  return r != nullptr && r->complete;
}

float Tween::Elapsed(bool includeLoops) const {
  const TweenRecord* r = Live();
  if (r == nullptr) return 0.0f;
  if (r->complete) {
    // A finished tween has its position parked at the full duration, so adding it would count the
    // last loop twice: 3 loops of 2 s give 6, not 8.
    return includeLoops ? r->duration * static_cast<float>(r->completedLoops) : r->duration;
  }
  const double loopsDone = includeLoops ? static_cast<double>(r->completedLoops) * r->duration : 0.0;
  return static_cast<float>(loopsDone + r->position);
}

float Tween::Duration(bool includeLoops) const {
  const TweenRecord* r = Live();
  if (r == nullptr) return 0.0f;
  if (!includeLoops) return r->duration;
  if (r->loops < 0) return std::numeric_limits<float>::infinity();
  return r->duration * static_cast<float>(r->loops);
}

float Tween::ElapsedPercentage() const {
  const TweenRecord* r = Live();
  if (r == nullptr) return 0.0f;
  // Catches a zero duration before the division below; such a tween reads 0 until it completes,
  // then 1.
  if (r->complete || r->duration <= 0.0f) return r->complete ? 1.0f : 0.0f;
  return static_cast<float>(r->position / r->duration);
}

int Tween::CompletedLoops() const {
  const TweenRecord* r = Live();
  return r != nullptr ? r->completedLoops : 0;
}

int Tween::Loops() const {
  const TweenRecord* r = Live();
  return r != nullptr ? r->loops : 0;
}

float Tween::Delay() const {
  const TweenRecord* r = Live();
  return r != nullptr ? r->delay : 0.0f;
}

const void* Tween::target() const {
  const TweenRecord* r = Live();
  return r != nullptr ? r->target.id : nullptr;
}

}  // namespace sky
