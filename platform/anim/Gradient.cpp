/*
 * Turns sorted key lists into values at a given time, blending linearly between neighbours.
 * Setting keys clamps and sorts them first, and the shared ramp template relies on that order when
 * a gradient or curve is evaluated. Colour and alpha run through it separately, so their keys need
 * not line up.
 */
#include "platform/anim/Gradient.h"

#include <algorithm>

namespace sky {
namespace {

template <typename Key, typename Value, typename Get>
Value Ramp(const std::vector<Key>& keys, float t, Value fallback, Get get) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  // Keys at 0.2 and 0.6 sampled at 0.3 give s = 0.25. Two keys sharing a time inside the ramp make
  // a step: that exact time takes the earlier one, later times start from the second.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.time - a.time;
      const float s = span > 0.0f ? (t - a.time) / span : 1.0f;
      return get(a) + (get(b) - get(a)) * s;
    }
  }
  // A NaN time fails every comparison above and ends here.
  return get(keys.back());
}

template <typename Key>
void SortByTime(std::vector<Key>& keys) {
  // Clamping before sorting lets 1.5 and 1.2 both become 1 and, by the stable sort, keep their
  // given order.
  for (Key& k : keys) k.time = Mathf::Clamp01(k.time);
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

struct Rgb {
  float r, g, b;
  friend Rgb operator+(Rgb x, Rgb y) { return {x.r + y.r, x.g + y.g, x.b + y.b}; }
  friend Rgb operator-(Rgb x, Rgb y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }
  friend Rgb operator*(Rgb x, float s) { return {x.r * s, x.g * s, x.b * s}; }
};

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  SetKeys(std::move(colors), std::move(alphas));
}

Gradient Gradient::Between(Color from, Color to) {
  return Gradient({{from, 0.0f}, {to, 1.0f}}, {{from.a, 0.0f}, {to.a, 1.0f}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  colors_ = std::move(colors);
  alphas_ = std::move(alphas);
  SortByTime(colors_);
  SortByTime(alphas_);
}

Color Gradient::Evaluate(float time) const {
  const Rgb rgb = Ramp(colors_, time, Rgb{1, 1, 1}, [](const GradientColorKey& k) {
    return Rgb{k.color.r, k.color.g, k.color.b};
  });
  const float a = Ramp(alphas_, time, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
  return {rgb.r, rgb.g, rgb.b, a};
}

LinearCurve::LinearCurve(std::vector<CurveKey> keys) { SetKeys(std::move(keys)); }

void LinearCurve::SetKeys(std::vector<CurveKey> keys) {
  keys_ = std::move(keys);
  SortByTime(keys_);
}

float LinearCurve::Evaluate(float time) const {
  return Ramp(keys_, time, 1.0f, [](const CurveKey& k) { return k.value; });
}

}  // namespace sky
