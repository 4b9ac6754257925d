// The tweening calls game code makes: generic value tweens (`DOTween::To`), tweens by target (kill, complete,
// pause...), and value tweens with only an update callback (`DOVirtual::Float`). Shortcuts for transforms and
// for interface elements build on these in their own headers.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenManager.h"

namespace sky {

class DOTween {
 public:
  // Tweens whatever the getter reads and the setter writes to `endValue` over `duration` seconds. Give the
  // tween a target (SetTarget) when it animates an object, so that it can be killed by target and dies with it.
  template <class G, class S>
  static Tween To(G&& getter, S&& setter, float endValue, float duration) {
    return M().To<float>(std::forward<G>(getter), std::forward<S>(setter), endValue, duration);
  }
  template <class G, class S>
  static Tween To(G&& getter, S&& setter, double endValue, float duration) {
    return M().To<double>(std::forward<G>(getter), std::forward<S>(setter), endValue, duration);
  }
  template <class G, class S>
  static Tween To(G&& getter, S&& setter, Vector2 endValue, float duration) {
    return M().To<Vector2>(std::forward<G>(getter), std::forward<S>(setter), endValue, duration);
  }
  template <class G, class S>
  static Tween To(G&& getter, S&& setter, Vector3 endValue, float duration) {
    return M().To<Vector3>(std::forward<G>(getter), std::forward<S>(setter), endValue, duration);
  }
  template <class G, class S>
  static Tween To(G&& getter, S&& setter, Vector4 endValue, float duration) {
    return M().To<Vector4>(std::forward<G>(getter), std::forward<S>(setter), endValue, duration);
  }
  template <class G, class S>
  static Tween To(G&& getter, S&& setter, Color endValue, float duration) {
    return M().To<Color>(std::forward<G>(getter), std::forward<S>(setter), endValue, duration);
  }

  // By target. Each returns the number of tweens touched.
  static int Kill(const void* target, bool complete = false) { return M().Kill(target, complete); }
  static int Complete(const void* target) { return M().Complete(target); }
  static int Pause(const void* target) { return M().Pause(target); }
  static int Play(const void* target) { return M().Play(target); }
  static int Restart(const void* target, bool includeDelay = true) { return M().Restart(target, includeDelay); }
  static int Rewind(const void* target) { return M().Rewind(target); }
  static bool IsTweening(const void* target, bool alsoCheckIfPlaying = false) {
    return M().IsTweening(target, alsoCheckIfPlaying);
  }
  static int KillAll(bool complete = false) { return M().KillAll(complete); }
  static int TotalActiveTweens() { return M().ActiveCount(); }
  static int TotalPlayingTweens() { return M().PlayingCount(); }

  // The ease of tweens that are not given one (OutQuad unless changed).
  static void SetDefaultEase(Ease ease) { M().SetDefaultEase(ease); }
  static Ease defaultEase() { return M().defaultEase(); }

 private:
  static TweenManager& M() { return TweenManager::Instance(); }
};

class DOVirtual {
 public:
  // A value going from `from` to `to`; `onVirtualUpdate` gets each new value.
  template <class F>
  static Tween Float(float from, float to, float duration, F&& onVirtualUpdate) {
    return TweenManager::Instance().FromTo<float>(from, to, duration, std::forward<F>(onVirtualUpdate));
  }
  // Calls `callback` after `delay` seconds of game time (or of real time with `ignoreTimeScale`).
  static Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale = false) {
    return TweenManager::Instance().DelayedCall(delay, std::move(callback), ignoreTimeScale);
  }
};

}  // namespace sky
