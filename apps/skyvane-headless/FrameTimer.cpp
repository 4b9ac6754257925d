/*
 * Picks percentiles by nearest rank from a sorted copy of the samples.
 */
#include "apps/skyvane-headless/FrameTimer.h"

#include <algorithm>
#include <cmath>

namespace skyvane::headless {

double FrameTimer::PercentileMicros(double p) const {
  if (samples_.empty()) return 0;
  std::vector<double> sorted = samples_;
  std::sort(sorted.begin(), sorted.end());
  // Of 10 samples, p 99 gives rank 10, index 9.
  size_t idx = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size()))) ;
  idx = idx == 0 ? 0 : idx - 1;
  return sorted[std::min(idx, sorted.size() - 1)];
}

}  // namespace skyvane::headless
