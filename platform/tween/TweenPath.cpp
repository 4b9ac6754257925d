/*
 * Turns a list of points into a table of running distance against curve parameter, then answers
 * position queries from it. Build walks the curve through CurvePoint and records both columns in
 * step; Evaluate turns a fraction into a distance, finds the samples on either side and hands the
 * blended parameter back to CurvePoint. Both columns must stay the same length and in ascending
 * order, since Evaluate uses one index for both.
 */
#include "platform/tween/TweenPath.h"

#include <algorithm>
#include <cmath>

namespace sky {

void TweenPath::Clear() {
  points_.clear();
  sampleDistance_.clear();
  sampleParam_.clear();
  length_ = 0.0f;
}

void TweenPath::Build(PathType type, const Vector3* points, std::size_t count, int resolution) {
  Clear();
  type_ = type;
  if (count == 0 || points == nullptr) return;
  points_.assign(points, points + count);
  // Cannot wrap below zero, because an empty list has already returned; a single point gives no
  // segments and a length of 0.
  const std::size_t segments = count - 1;
  // A straight segment is its own exact sample; a curve needs several per segment to measure its length.
  const int perSegment = type == PathType::Linear ? 1 : std::max(1, resolution);

  sampleDistance_.push_back(0.0f);
  sampleParam_.push_back(0.0f);
  Vector3 previous = points_[0];
  float total = 0.0f;
  for (std::size_t s = 0; s < segments; ++s) {
    // Starts at 1 because u = 0 is the previous segment's last sample, already in the table.
    for (int k = 1; k <= perSegment; ++k) {
      float u = static_cast<float>(k) / static_cast<float>(perSegment);
      Vector3 p = CurvePoint(s, u);
      total += Vector3::Distance(previous, p);
      previous = p;
      sampleDistance_.push_back(total);
      sampleParam_.push_back(static_cast<float>(s) + u);
    }
  }
  length_ = total;
}

Vector3 TweenPath::CurvePoint(std::size_t segment, float u) const {
  const std::size_t n = points_.size();
  const Vector3& p1 = points_[segment];
  const Vector3& p2 = points_[std::min(segment + 1, n - 1)];
  if (type_ == PathType::Linear) return Vector3::LerpUnclamped(p1, p2, u);
  // Ends are extended by mirroring their neighbour, so the curve leaves the first point and reaches the last
  // one heading along the first and last segments.
  Vector3 p0 = segment > 0 ? points_[segment - 1] : p1 * 2.0f - p2;
  Vector3 p3 = segment + 2 < n ? points_[segment + 2] : p2 * 2.0f - p1;
  float u2 = u * u, u3 = u2 * u;
  return ((p1 * 2.0f) + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
         0.5f;
}

Vector3 TweenPath::Evaluate(float fraction) const {
  if (points_.empty()) return {};
  if (points_.size() == 1 || length_ <= 0.0f) return points_[0];
  // Written as a negation so that NaN also lands on the first point.
  if (!(fraction > 0.0f)) return points_.front();
  if (fraction >= 1.0f) return points_.back();
  // For straight points at x = 0, 10 and 40 the distances are 0, 10, 40 and the parameters 0, 1,
  // 2. Fraction 0.5 gives target 20, a third of the way from 10 to 40, so the parameter is 1.33:
  // segment 1, u 0.33, x = 20.
  const float target = fraction * length_;
  auto it = std::lower_bound(sampleDistance_.begin(), sampleDistance_.end(), target);
  std::size_t hi = static_cast<std::size_t>(it - sampleDistance_.begin());
  if (hi == 0) return points_.front();
  if (hi >= sampleDistance_.size()) return points_.back();
  const std::size_t lo = hi - 1;
  const float span = sampleDistance_[hi] - sampleDistance_[lo];
  const float w = span > 0.0f ? (target - sampleDistance_[lo]) / span : 0.0f;
  const float param = sampleParam_[lo] + (sampleParam_[hi] - sampleParam_[lo]) * w;
  std::size_t segment = static_cast<std::size_t>(std::floor(param));
  // A parameter equal to the last point's index starts no segment, so it becomes the end (u = 1)
  // of the last one.
  if (segment >= points_.size() - 1) segment = points_.size() - 2;
  return CurvePoint(segment, param - static_cast<float>(segment));
}

}  // namespace sky
