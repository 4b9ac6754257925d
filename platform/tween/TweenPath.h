// The geometry of a path tween: a polyline or a Catmull-Rom curve through its points, sampled into an
// arc-length table so that evaluating at a fraction of the tween moves at constant speed along the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace sky {

// Values are stored in scene files.
enum class PathType : int32_t {
  Linear = 0,      // straight segments between the points
  CatmullRom = 1,  // a smooth curve through every point
};

// How a path is read when an object is also turned to face along it. Nothing in the game turns objects along
// their path, so the position is the same in every mode; the mode is carried for the orientation that may
// come later.
enum class PathMode : int32_t {
  Ignore = 0,
  Full3D = 1,
  TopDown2D = 2,
  Sidescroller2D = 3,
};

class TweenPath {
 public:
  // Builds the path through `points` (at least one). `resolution` is the number of samples per curved segment
  // (values below 1 count as 1); straight segments need none. Keeps its buffers between builds, so a reused
  // path allocates only when it meets a longer list than before.
  void Build(PathType type, const Vector3* points, std::size_t count, int resolution);

  // The point at `fraction` (clamped to 0..1) of the path's length.
  Vector3 Evaluate(float fraction) const;

  float length() const { return length_; }
  std::size_t pointCount() const { return points_.size(); }
  const Vector3& point(std::size_t i) const { return points_[i]; }
  bool empty() const { return points_.empty(); }
  void Clear();

 private:
  Vector3 CurvePoint(std::size_t segment, float u) const;

  PathType type_ = PathType::Linear;
  std::vector<Vector3> points_;
  // Samples along the path: cumulative distance and the curve parameter (segment index + local u).
  std::vector<float> sampleDistance_;
  std::vector<float> sampleParam_;
  float length_ = 0.0f;
};

}  // namespace sky
