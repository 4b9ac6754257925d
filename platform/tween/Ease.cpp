/*
 * Turns a tween's progress into an eased fraction with one switch over the curve kind, and
 * translates curve kinds to and from text through one table. Progress is clamped before the
 * switch, so the helper functions can count on 0 to 1. Power, bounce and elastic curves come in an
 * "in" form, an "out" form that mirrors it, and an "in-out" form that joins two half-size copies
 * at 0.5. Nothing is kept between calls; the result depends on the arguments alone.
 */
#include "platform/tween/Ease.h"

#include <cmath>

namespace sky {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Multiplies in a loop because the exponents here are small whole numbers; n = 0 gives 1.
float Pow(float t, int n) {
  float r = 1.0f;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}

float InPow(float t, int n) { return Pow(t, n); }
float OutPow(float t, int n) { return 1.0f - Pow(1.0f - t, n); }
// The factor 2^(n-1) makes the first half reach 0.5 at t = 0.5, where the second half starts. With
// n = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 * 0.5 = 0.875.
float InOutPow(float t, int n) {
  if (t < 0.5f) return Pow(2.0f, n - 1) * Pow(t, n);
  return 1.0f - Pow(-2.0f * t + 2.0f, n) * 0.5f;
}

float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1.0f / d1) return n1 * t * t;
  if (t < 2.0f / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

// Elastic: a decaying sine. `s` shifts the wave so the curve meets 1 at the end (out) or 0 at the start (in).
float ElasticShift(float& amplitude, float period) {
  // Below 1 the asin argument would exceed 1 and give NaN. The raised amplitude goes back through
  // the reference because the caller multiplies its wave by it. A quarter period is what the
  // general formula gives for amplitude 1; amplitude 2 with period 0.3 gives 0.3 / 12 = 0.025.
  if (amplitude < 1.0f) {
    amplitude = 1.0f;
    return period / 4.0f;
  }
  return period / kTwoPi * std::asin(1.0f / amplitude);
}

float InElastic(float t, float amplitude, float period) {
  // The decay is still 2^-10 at t = 0, so the formula alone would start slightly off zero; the
  // ends are returned exactly.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (period <= 0.0f) period = 0.3f;
  float s = ElasticShift(amplitude, period);
  float u = t - 1.0f;
  return -(amplitude * std::exp2(10.0f * u) * std::sin((u - s) * kTwoPi / period));
}

float OutElastic(float t, float amplitude, float period) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (period <= 0.0f) period = 0.3f;
  float s = ElasticShift(amplitude, period);
  return amplitude * std::exp2(-10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}

float InOutElastic(float t, float amplitude, float period) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (period <= 0.0f) period = 0.45f;
  float s = ElasticShift(amplitude, period);
  // Maps progress to -1..1: the wave grows up to u = 0 and decays after it. The shift makes
  // amplitude * wave equal -1 at u = 0, so both branches give 0.5 there.
  float u = t * 2.0f - 1.0f;
  float wave = std::sin((u - s) * kTwoPi / period);
  if (u < 0.0f) return -0.5f * amplitude * std::exp2(10.0f * u) * wave;
  return 0.5f * amplitude * std::exp2(-10.0f * u) * wave + 1.0f;
}

// The Flash family splits the tween into `count` equal strokes, alternately towards the end and back towards
// the start; the In/Out/InOut variants shape each stroke with a quadratic curve.
float FlashCurve(Ease ease, float t, float overshoot) {
  // Rounds to the nearest whole count, so 2.4 gives two strokes, and 0.3, which rounds to zero, is
  // raised to one.
  int count = overshoot > 0.0f ? static_cast<int>(std::lround(overshoot)) : 1;
  if (count < 1) count = 1;
  float scaled = t * static_cast<float>(count);
  int stroke = static_cast<int>(std::floor(scaled));
  // At t = 1 the floor equals count; holding it at the last stroke makes u exactly 1, the end of
  // that stroke.
  if (stroke >= count) stroke = count - 1;
  float u = scaled - static_cast<float>(stroke);
  float shaped;
  switch (ease) {
    case Ease::InFlash: shaped = InPow(u, 2); break;
    case Ease::OutFlash: shaped = OutPow(u, 2); break;
    case Ease::InOutFlash: shaped = InOutPow(u, 2); break;
    default: shaped = u; break;
  }
  // Odd strokes run backwards. InFlash with two strokes at t = 0.75 has stroke 1 and u = 0.5, so
  // shaped is 0.25 and the result 0.75.
  return (stroke % 2 == 0) ? shaped : 1.0f - shaped;
}

struct EaseNameEntry {
  Ease ease;
  std::string_view name;
};

// Searched from the front in both directions. A new enumeration member needs a row here, or
// EaseName answers "Unknown" and ParseEase refuses its name.
constexpr EaseNameEntry kEaseNames[] = {
    {Ease::Unset, "Unset"},         {Ease::Linear, "Linear"},         {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},     {Ease::InOutSine, "InOutSine"},   {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},     {Ease::InOutQuad, "InOutQuad"},   {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},   {Ease::InOutCubic, "InOutCubic"}, {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},   {Ease::InOutQuart, "InOutQuart"}, {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},   {Ease::InOutQuint, "InOutQuint"}, {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},     {Ease::InOutExpo, "InOutExpo"},   {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},     {Ease::InOutCirc, "InOutCirc"},   {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"}, {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},     {Ease::InOutBack, "InOutBack"},   {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"}, {Ease::InOutBounce, "InOutBounce"}, {Ease::Flash, "Flash"},
    {Ease::InFlash, "InFlash"},     {Ease::OutFlash, "OutFlash"},     {Ease::InOutFlash, "InOutFlash"},
};

}  // namespace

float EaseEvaluate(Ease ease, float t, float overshoot, float period) {
  if (!(t > 0.0f)) t = 0.0f;  // also catches NaN
  if (t > 1.0f) t = 1.0f;
  // One parameter serves several curve families with different defaults, so it is resolved twice
  // here; the Flash curves take it raw and apply their own default.
  const float back = overshoot > 0.0f ? overshoot : kDefaultBackOvershoot;
  const float amplitude = overshoot > 0.0f ? overshoot : 1.0f;
  switch (ease) {
    // Unset is plain linear at this level, so a caller that wants a default ease must substitute
    // it before calling.
    case Ease::Unset:
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad: return InPow(t, 2);
    case Ease::OutQuad: return OutPow(t, 2);
    case Ease::InOutQuad: return InOutPow(t, 2);
    case Ease::InCubic: return InPow(t, 3);
    case Ease::OutCubic: return OutPow(t, 3);
    case Ease::InOutCubic: return InOutPow(t, 3);
    case Ease::InQuart: return InPow(t, 4);
    case Ease::OutQuart: return OutPow(t, 4);
    case Ease::InOutQuart: return InOutPow(t, 4);
    case Ease::InQuint: return InPow(t, 5);
    case Ease::OutQuint: return OutPow(t, 5);
    case Ease::InOutQuint: return InOutPow(t, 5);
    // The formula gives 2^-10, about 0.001, at t = 0, hence the exact zero; OutExpo has the same
    // gap at its end.
    case Ease::InExpo: return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo: return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return t < 0.5f ? std::exp2(20.0f * t - 10.0f) * 0.5f : (2.0f - std::exp2(-20.0f * t + 10.0f)) * 0.5f;
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                      : (std::sqrt(1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f)) + 1.0f) * 0.5f;
    case Ease::InElastic: return InElastic(t, amplitude, period);
    case Ease::OutElastic: return OutElastic(t, amplitude, period);
    case Ease::InOutElastic: return InOutElastic(t, amplitude, period);
    // Negative until t = back / (back + 1), about 0.63 by default; t = 0.5 gives about -0.088.
    case Ease::InBack: return (back + 1.0f) * t * t * t - back * t * t;
    case Ease::OutBack: {
      float u = t - 1.0f;
      return 1.0f + (back + 1.0f) * u * u * u + back * u * u;
    }
    case Ease::InOutBack: {
      // Each half is drawn at half height, so the overshoot is enlarged to make up for it: with
      // the default, the dip stays near 0.1, as in InBack.
      float c = back * 1.525f;
      if (t < 0.5f) return (4.0f * t * t * ((c + 1.0f) * 2.0f * t - c)) * 0.5f;
      float u = 2.0f * t - 2.0f;
      return (u * u * ((c + 1.0f) * u + c) + 2.0f) * 0.5f;
    }
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      // Each half runs a whole bounce at double speed and half height. At t = 0.25, OutBounce(0.5)
      // is 0.765625, giving about 0.117.
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: return FlashCurve(ease, t, overshoot);
  }
  // Reached for a value outside the enumeration, which then behaves as linear.
  return t;
}

std::string_view EaseName(Ease ease) {
  for (const auto& e : kEaseNames)
    if (e.ease == ease) return e.name;
  return "Unknown";
}

// The match is exact, including case: "InQuad" parses, "inquad" does not. "Unset" counts as a
// valid name.
bool ParseEase(std::string_view name, Ease& out) {
  for (const auto& e : kEaseNames) {
    if (e.name == name) {
      out = e.ease;
      return true;
    }
  }
  return false;
}

}  // namespace sky
