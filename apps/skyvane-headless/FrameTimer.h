// Wall-clock cost of each frame, for the run summary (median and 99th percentile).
#pragma once

#include <chrono>
#include <vector>

namespace skyvane::headless {

class FrameTimer {
 public:
  explicit FrameTimer(size_t expectedFrames) { samples_.reserve(expectedFrames); }
  void Begin() { start_ = std::chrono::steady_clock::now(); }
  void End() {
    samples_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count());
  }
  double PercentileMicros(double p) const;

 private:
  std::chrono::steady_clock::time_point start_;
  std::vector<double> samples_;
};

}  // namespace skyvane::headless
