/*
 * Evaluates keyframed animation channels and prepares clips for playback. A channel keeps its key
 * times and a flat array of floats; Sample finds the keys around a time, and ReadKey picks their
 * values out of the array. Sample does no checks of its own, so the channel must pass IsValid
 * first and its times must ascend.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

namespace sky {
namespace {

Vector4 ReadKey(const AnimationChannel& c, size_t key, int group) {
  const int n = c.Components();
  // A cubic-spline key holds three groups: in-tangent, value, out-tangent. With 3 components the
  // stride is 9, so the value (group 1) of key 2 starts at float 2 * 9 + 3 = 21.
  const size_t stride = c.interpolation == CurveInterpolation::CubicSpline ? size_t(3 * n) : size_t(n);
  const float* v = c.values.data() + key * stride + size_t(group * n);
  return n == 4 ? Vector4{v[0], v[1], v[2], v[3]} : Vector4{v[0], v[1], v[2], 0.0f};
}

Vector4 Normalised(Vector4 q) {
  Quaternion n = Quaternion{q.x, q.y, q.z, q.w}.normalized();
  return {n.x, n.y, n.z, n.w};
}

}  // namespace

bool AnimationChannel::IsValid() const {
  if (times.empty()) return false;
  // Two cubic-spline keys of 3 components need 2 * 9 = 18 floats; linear ones need 6.
  const size_t perKey = size_t(Components()) * (interpolation == CurveInterpolation::CubicSpline ? 3 : 1);
  return values.size() == times.size() * perKey;
}

Vector4 AnimationChannel::Sample(float time) const {
  const bool rotation = property == AnimationProperty::Rotation;
  // The value group of a key: cubic-spline keys carry their tangents around it.
  const int valueGroup = interpolation == CurveInterpolation::CubicSpline ? 1 : 0;
  // Times outside the keys hold the first or last value. These early returns also guarantee that
  // the search below finds a key on both sides.
  if (time <= times.front() || times.size() == 1) {
    Vector4 v = ReadKey(*this, 0, valueGroup);
    return rotation ? Normalised(v) : v;
  }
  if (time >= times.back()) {
    Vector4 v = ReadKey(*this, times.size() - 1, valueGroup);
    return rotation ? Normalised(v) : v;
  }
  // The first key later than the time ends the segment: with keys at 0, 1 and 3, time 1.5 gives
  // next = 2, prev = 1 and s = 0.25.
  const size_t next = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  const size_t prev = next - 1;
  const float t0 = times[prev], t1 = times[next];
  const float span = t1 - t0;
  const float s = span > 0.0f ? (time - t0) / span : 0.0f;

  switch (interpolation) {
    case CurveInterpolation::Step: {
      Vector4 v = ReadKey(*this, prev, 0);
      return rotation ? Normalised(v) : v;
    }
    case CurveInterpolation::Linear: {
      Vector4 a = ReadKey(*this, prev, 0), b = ReadKey(*this, next, 0);
      if (rotation) {
        Quaternion q = Quaternion::Slerp(Quaternion{a.x, a.y, a.z, a.w}, Quaternion{b.x, b.y, b.z, b.w}, s);
        return Normalised({q.x, q.y, q.z, q.w});
      }
      return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, 0.0f};
    }
    case CurveInterpolation::CubicSpline: {
      // Hermite segment with tangents scaled by the key spacing, as glTF defines it.
      Vector4 p0 = ReadKey(*this, prev, 1), m0 = ReadKey(*this, prev, 2) * span;
      // The segment leaves prev by its out-tangent (group 2) and enters next by its in-tangent
      // (group 0).
      Vector4 p1 = ReadKey(*this, next, 1), m1 = ReadKey(*this, next, 0) * span;
      const float s2 = s * s, s3 = s2 * s;
      const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
      Vector4 v = p0 * h00 + m0 * h10 + p1 * h01 + m1 * h11;
      // Blending by component does not keep a quaternion at unit length, so rotations are
      // normalised again.
      return rotation ? Normalised(v) : Vector4{v.x, v.y, v.z, 0.0f};
    }
  }
  return {};
}

void AnimationClip::Finish() {
  // The length is recomputed from zero as the latest last key of the channels, so this must run
  // again after keys or events change.
  length = 0.0f;
  for (const AnimationChannel& c : channels)
    if (!c.times.empty()) length = std::max(length, c.times.back());
  // The stable sort keeps events with equal times in the order they were added.
  std::stable_sort(events.begin(), events.end(), [](const AnimationEvent& a, const AnimationEvent& b) {
    return a.normalizedTime < b.normalizedTime;
  });
}

}  // namespace sky
