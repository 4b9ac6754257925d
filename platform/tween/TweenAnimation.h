// A tween prepared in a scene or prefab file and played on demand: what to animate on its own object, the end
// value, duration, ease and loops. Door leaves carry one each and the door plays them when it opens.
// Kinds that animate interface elements are supplied by the UI toolkit through SetKindFactory, so this module
// does not depend on it.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

namespace sky {

// Values are stored in scene files; append new members at the end.
enum class TweenAnimationType : int32_t {
  Move = 0,         // world position to endValueV3
  LocalMove = 1,    // local position to endValueV3
  Rotate = 2,       // world rotation to the Euler angles endValueV3
  LocalRotate = 3,  // local rotation to the Euler angles endValueV3
  Scale = 4,        // local scale to endValueV3
  Fade = 5,         // alpha to endValueFloat (UI toolkit)
  Fill = 6,         // image fill to endValueFloat (UI toolkit)
  AnchorPos = 7,    // anchored position to endValueV2 (UI toolkit)
  Color = 8,        // colour to endValueColor (UI toolkit)
};
inline constexpr int kTweenAnimationTypeCount = 9;

class TweenAnimation : public Behaviour {
 public:
  using KindFactory = Tween (*)(TweenAnimation& animation);
  // Lets another module build a kind (the UI toolkit: Fade, Fill, AnchorPos, Color). The factory makes the
  // bare tween of the right value on `animation`'s object; the settings below are applied afterwards.
  static void SetKindFactory(TweenAnimationType kind, KindFactory factory);

  // Serialised settings.
  TweenAnimationType animationType = TweenAnimationType::Move;
  Vector3 endValueV3;
  Vector2 endValueV2;
  float endValueFloat = 0.0f;
  sky::Color endValueColor = sky::Color::white();
  float duration = 1.0f;
  float delay = 0.0f;
  Ease easeType = Ease::OutQuad;
  int loops = 1;  // -1 endless
  LoopType loopType = LoopType::Restart;
  RotateMode rotateMode = RotateMode::Fast;
  bool isRelative = false;
  bool autoPlay = true;  // plays on the object's first frame
  bool autoKill = true;  // false keeps the finished tween so DORestart can replay it
  bool isIndependentUpdate = false;

  // Called when the tween completes (set by code).
  TweenCallback onComplete;

  // Plays the tween, making it first if there is none (never made, or killed / auto-killed since).
  void DOPlay();
  void DOPause();
  void DOTogglePause();
  // Replays from the start, making the tween if there is none.
  void DORestart();
  void DORewind();
  void DOComplete();
  void DOKill();

  // Makes the tween afresh (killing the old one) and returns it, playing unless `paused`.
  Tween CreateTween(bool paused = false);
  const Tween& tween() const { return tween_; }

  void Start() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  Tween tween_;
};

}  // namespace sky
