/*
 * Builds and drives one tween from a component's stored settings. CreateTween picks the shortcut
 * or registered factory for the kind, then lays the common settings over the bare tween before its
 * first step; the control methods work on that tween through the handle in tween_. An unknown
 * ease, loop type or rotate mode falls back to a default with a warning, and a kind that cannot be
 * built leaves an inactive handle. Start plays the tween when autoPlay is set, and OnDestroy kills
 * it.
 */
#include "platform/tween/TweenAnimation.h"

#include <fmt/format.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"

namespace sky {
namespace {

// Indexed by the kind's number, with null for a kind no module has supplied.
TweenAnimation::KindFactory g_factories[kTweenAnimationTypeCount] = {};

// Depends on InOutFlash having the highest number: an ease added after it would be turned down and
// replaced by the default.
bool ValidEase(Ease e) { return static_cast<int32_t>(e) >= 0 && e <= Ease::InOutFlash; }
bool ValidLoopType(LoopType l) { return l == LoopType::Restart || l == LoopType::Yoyo || l == LoopType::Incremental; }
bool ValidRotateMode(RotateMode m) {
  return static_cast<int32_t>(m) >= 0 && static_cast<int32_t>(m) <= static_cast<int32_t>(RotateMode::LocalAxisAdd);
}

}  // namespace

void TweenAnimation::SetKindFactory(TweenAnimationType kind, KindFactory factory) {
  const int i = static_cast<int>(kind);
  if (i < 0 || i >= kTweenAnimationTypeCount) {
    Log::Error(fmt::format("TweenAnimation kind {} does not exist; factory ignored", i));
    return;
  }
  // Passing null takes a factory away again. CreateTween matches the built-in kinds first, so an
  // entry for one of them is not consulted.
  g_factories[i] = factory;
}

Tween TweenAnimation::CreateTween(bool paused) {
  // The old tween stops where it is, without completing, so that it does not go on writing the
  // same value as the new one.
  tween_.Kill();
  tween_ = Tween();
  const int kind = static_cast<int>(animationType);
  Transform* t = transform();
  switch (animationType) {
    case TweenAnimationType::Move: tween_ = sky::DOMove(t, endValueV3, duration); break;
    case TweenAnimationType::LocalMove: tween_ = sky::DOLocalMove(t, endValueV3, duration); break;
    case TweenAnimationType::Rotate:
    case TweenAnimationType::LocalRotate: {
      RotateMode mode = rotateMode;
      if (!ValidRotateMode(mode)) {
        Log::Warning(fmt::format("TweenAnimation on '{}': rotate mode {} is unknown; using Fast", GetName(),
                                 static_cast<int>(mode)));
        mode = RotateMode::Fast;
      }
      tween_ = animationType == TweenAnimationType::Rotate ? sky::DORotate(t, endValueV3, duration, mode)
                                                           : sky::DOLocalRotate(t, endValueV3, duration, mode);
      break;
    }
    case TweenAnimationType::Scale: tween_ = sky::DOScale(t, endValueV3, duration); break;
    default:
      if (kind >= 0 && kind < kTweenAnimationTypeCount && g_factories[kind] != nullptr) {
        tween_ = g_factories[kind](*this);
      } else if (kind >= 0 && kind < kTweenAnimationTypeCount) {
        Log::Warning(fmt::format("TweenAnimation on '{}': kind {} is not available in this build", GetName(), kind));
      } else {
        Log::Warning(fmt::format("TweenAnimation on '{}': kind {} is unknown", GetName(), kind));
      }
      break;
  }
  // Nothing was built, so there is nothing to configure; leaving here also avoids warnings about
  // settings that would not be used.
  if (!tween_.IsActive()) return tween_;

  Ease ease = easeType;
  if (!ValidEase(ease)) {
    Log::Warning(fmt::format("TweenAnimation on '{}': ease {} is unknown; using the default", GetName(),
                             static_cast<int>(ease)));
    ease = Ease::Unset;
  }
  LoopType type = loopType;
  if (!ValidLoopType(type)) {
    Log::Warning(fmt::format("TweenAnimation on '{}': loop type {} is unknown; using Restart", GetName(),
                             static_cast<int>(type)));
    type = LoopType::Restart;
  }
  // The tween first runs in a later manager step, so delay and relative still count here.
  // onComplete is looked up when the tween ends, so it may be assigned after this call.
  tween_.SetEase(ease)
      .SetDelay(delay)
      .SetLoops(loops, type)
      .SetRelative(isRelative)
      .SetAutoKill(autoKill)
      .SetUpdate(isIndependentUpdate)
      .OnComplete([this] {
        if (onComplete) onComplete();
      });
  if (paused) tween_.Pause();
  return tween_;
}

void TweenAnimation::DOPlay() {
  // A finished tween kept by autoKill off is still active, and Play leaves it parked; DORestart
  // replays it.
  if (tween_.IsActive()) {
    tween_.Play();
  } else {
    CreateTween();
  }
}

void TweenAnimation::DOPause() { tween_.Pause(); }

void TweenAnimation::DOTogglePause() { tween_.TogglePause(); }

void TweenAnimation::DORestart() {
  if (tween_.IsActive()) {
    tween_.Restart();
  } else {
    CreateTween();
  }
}

void TweenAnimation::DORewind() { tween_.Rewind(); }

void TweenAnimation::DOComplete() { tween_.Complete(); }

void TweenAnimation::DOKill() { tween_.Kill(); }

void TweenAnimation::Start() {
  if (autoPlay) CreateTween();
}

void TweenAnimation::OnDestroy() {
  // Its completion callback points at this component; the tween must not outlive it.
  tween_.Kill();
}

// onComplete and tween_ are absent because they are set at run time.
void TweenAnimation::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("animationType", animationType);
  v("endValueV3", endValueV3);
  v("endValueV2", endValueV2);
  v("endValueFloat", endValueFloat);
  v("endValueColor", endValueColor);
  v("duration", duration);
  v("delay", delay);
  v("easeType", easeType);
  v("loops", loops);
  v("loopType", loopType);
  v("rotateMode", rotateMode);
  v("isRelative", isRelative);
  v("autoPlay", autoPlay);
  v("autoKill", autoKill);
  v("isIndependentUpdate", isIndependentUpdate);
}

}  // namespace sky
