// The pooled state of one tween, and the per-value-type operations that read the start value and write the
// eased value. Internal to the tween module: game code holds a Tween handle, never a record.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/SmallFunction.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenPath.h"

namespace sky {

// How a kind of tween reads its start and writes its value. `apply` gets the eased fraction of one loop and
// the number of whole changes to add first (only Incremental loops pass a non-zero count).
struct TweenValueOps {
  void (*startup)(TweenRecord& r);
  void (*apply)(TweenRecord& r, int wholeChanges, float eased);
};

// The buffers of one path tween: its points (the start position first, once the tween has started) and the
// sampled path through them.
struct TweenPathStore {
  std::vector<Vector3> points;
  TweenPath path;
};

struct TweenRecord {
  // Bookkeeping.
  TweenManager* manager = nullptr;
  uint32_t generation = 1;  // bumped on kill, so old handles go stale
  uint32_t epoch = 0;       // bumped by restart/rewind/complete, so a step notices a callback that moved it
  bool inUse = false;
  bool killed = false;

  // Play state.
  bool started = false;  // start value captured and OnStart called
  bool playing = false;
  bool complete = false;
  bool delayDone = false;
  double delayElapsed = 0.0;
  double position = 0.0;  // seconds into the current loop
  int completedLoops = 0;

  // Settings.
  float duration = 0.0f;
  float delay = 0.0f;
  int loops = 1;  // -1 endless
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = 0.0f;
  float period = 0.0f;
  bool autoKill = true;
  bool relative = false;
  bool unscaled = false;
  bool hasFrom = false;  // start value given up front instead of read at start

  TweenTarget target;

  // Moves of a transform's place (world position, or the local one of a root) move with the world when it is
  // shifted back towards the origin; `placeAxis` is the one axis moved, or -1 for all three.
  const Transform* placeOf = nullptr;
  bool placeLocal = false;
  int8_t placeAxis = -1;

  // Value access, type-erased: `get` writes the current value to its argument, `set` reads the new one.
  SmallFunction<void(void*)> get;
  SmallFunction<void(const void*)> set;
  const TweenValueOps* ops = nullptr;
  alignas(16) unsigned char values[64];  // the largest kind (rotation) needs 52

  // Path tweens only: buffers lent by the manager's path pool, so they stay warm across tweens.
  TweenPathStore* pathStore = nullptr;
  PathType pathType = PathType::Linear;
  PathMode pathMode = PathMode::Full3D;
  int pathResolution = 10;
  RotateMode rotateMode = RotateMode::Fast;

  TweenCallback onStart, onUpdate, onStepComplete, onComplete, onKill;

  template <class V>
  V& As() {
    static_assert(sizeof(V) <= sizeof(values) && alignof(V) <= 16);
    return *std::launder(reinterpret_cast<V*>(values));
  }
  template <class V>
  void Emplace(const V& v) {
    static_assert(sizeof(V) <= sizeof(values) && alignof(V) <= 16);
    static_assert(std::is_trivially_destructible_v<V>);
    ::new (static_cast<void*>(values)) V(v);
  }
};

namespace tween_detail {

// Arithmetic for the value types a tween can animate directly.
template <class T>
struct ValueMath;
template <>
struct ValueMath<float> {
  static float Sub(float a, float b) { return a - b; }
  static float AddScaled(float a, float d, double k) { return a + static_cast<float>(d * k); }
};
template <>
struct ValueMath<double> {
  static double Sub(double a, double b) { return a - b; }
  static double AddScaled(double a, double d, double k) { return a + d * k; }
};
template <>
struct ValueMath<Vector2> {
  static Vector2 Sub(Vector2 a, Vector2 b) { return a - b; }
  static Vector2 AddScaled(Vector2 a, Vector2 d, double k) {
    float f = static_cast<float>(k);
    return {a.x + d.x * f, a.y + d.y * f};
  }
};
template <>
struct ValueMath<Vector3> {
  static Vector3 Sub(Vector3 a, Vector3 b) { return a - b; }
  static Vector3 AddScaled(Vector3 a, Vector3 d, double k) {
    float f = static_cast<float>(k);
    return {a.x + d.x * f, a.y + d.y * f, a.z + d.z * f};
  }
};
template <>
struct ValueMath<Vector4> {
  static Vector4 Sub(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
  static Vector4 AddScaled(Vector4 a, Vector4 d, double k) {
    float f = static_cast<float>(k);
    return {a.x + d.x * f, a.y + d.y * f, a.z + d.z * f, a.w + d.w * f};
  }
};
template <>
struct ValueMath<Color> {
  static Color Sub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
  static Color AddScaled(Color a, Color d, double k) {
    float f = static_cast<float>(k);
    return {a.r + d.r * f, a.g + d.g * f, a.b + d.b * f, a.a + d.a * f};
  }
};

template <class T>
struct PlainValues {
  T start;
  T end;     // as given; relative tweens add the start to it when they start
  T change;  // end - start once started
};

template <class T>
struct PlainOps {
  static void Startup(TweenRecord& r) {
    auto& v = r.As<PlainValues<T>>();
    if (!r.hasFrom && r.get) r.get(&v.start);
    if (r.relative) v.end = ValueMath<T>::AddScaled(v.start, v.end, 1.0);
    v.change = ValueMath<T>::Sub(v.end, v.start);
  }
  static void Apply(TweenRecord& r, int wholeChanges, float eased) {
    auto& v = r.As<PlainValues<T>>();
    if (!r.set) return;
    // The ends are written exactly, so a finished tween leaves the value it was asked for.
    if (wholeChanges == 0 && eased == 1.0f) {
      r.set(&v.end);
    } else if (wholeChanges == 0 && eased == 0.0f) {
      r.set(&v.start);
    } else {
      T value = ValueMath<T>::AddScaled(v.start, v.change, static_cast<double>(wholeChanges) + eased);
      r.set(&value);
    }
  }
  static constexpr TweenValueOps kOps{&Startup, &Apply};
};

struct RotationValues {
  Quaternion start;
  Vector3 startEuler;
  Vector3 end;     // Euler degrees as given
  Vector3 change;  // degrees per loop
};

struct PathValues {
  Vector3 start;
  Vector3 loopOffset;  // last point - first point: what an Incremental loop adds
};

const TweenValueOps& RotationOps();
const TweenValueOps& PathOps();
// A tween with no value of its own: only time and callbacks (delayed calls).
const TweenValueOps& EmptyOps();

}  // namespace tween_detail
}  // namespace sky
