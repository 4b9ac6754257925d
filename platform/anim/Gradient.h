// Colour and value ramps over a particle's life (0 = born, 1 = dead): a gradient of colour and alpha keys, and
// a piecewise-linear curve of float keys. Filled when a system is set up; sampling never allocates.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace sky {

struct GradientColorKey {
  Color color = Color::white();
  float time = 0.0f;
};

struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
};

class Gradient {
 public:
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
  // From one colour (alpha included) to another.
  static Gradient Between(Color from, Color to);

  void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
  const std::vector<GradientColorKey>& colorKeys() const { return colors_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas_; }
  // White and opaque where there are no keys.
  Color Evaluate(float time) const;

 private:
  std::vector<GradientColorKey> colors_;
  std::vector<GradientAlphaKey> alphas_;
};

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
};

class LinearCurve {
 public:
  LinearCurve() = default;
  explicit LinearCurve(std::vector<CurveKey> keys);
  static LinearCurve Constant(float value) { return LinearCurve({{0.0f, value}}); }
  static LinearCurve Line(float from, float to) { return LinearCurve({{0.0f, from}, {1.0f, to}}); }

  void SetKeys(std::vector<CurveKey> keys);
  const std::vector<CurveKey>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }
  // 1 where there are no keys, so an empty curve leaves what it multiplies alone.
  float Evaluate(float time) const;

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace sky
