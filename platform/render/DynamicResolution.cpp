#include "platform/render/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {
// Over this share of the budget the frame is about to miss its slot; a drop aims for the lower share, which
// leaves room for the frames that cost more than the median. A step up must be expected to stay under it too,
// so a step up is never followed by a step down.
constexpr double kOver = 0.92;
constexpr double kAim = 0.8;
}  // namespace

void DynamicResolution::SetBudget(double seconds) {
  if (seconds == budget_) return;
  budget_ = seconds;
  if (budget_ <= 0.0 && scale_ != 1.0f) {
    scale_ = 1.0f;
    ++changes_;
  }
  Restart();
}

void DynamicResolution::Restart() { count_ = 0; }

double DynamicResolution::Median() {
  std::array<double, kWindow> sorted = samples_;
  std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
  return sorted[kWindow / 2];
}

float DynamicResolution::Report(double frameSeconds) {
  if (budget_ <= 0.0) return scale_;
  samples_[count_++] = frameSeconds;
  if (count_ < kWindow) return scale_;
  const double median = Median();
  Restart();
  float next = scale_;
  if (median > budget_ * kOver && scale_ > kMinScale) {
    // Pixels go with the square of the scale; whatever does not scale makes the drop fall short, and the next
    // window takes it further.
    const double wanted = scale_ * std::sqrt(budget_ * kAim / median);
    next = std::floor(static_cast<float>(wanted) / kStep + 1e-3f) * kStep;
    next = std::clamp(std::min(next, scale_ - kStep), kMinScale, 1.0f);
  } else if (scale_ < 1.0f) {
    // On whole steps, so the scales reached going up are the ones reached going down.
    const float up = std::min(std::round(scale_ / kStep + 1.0f) * kStep, 1.0f);
    const double ratio = static_cast<double>(up) / scale_;
    if (median * ratio * ratio < budget_ * kAim) next = up;
  }
  if (next != scale_) {
    scale_ = next;
    ++changes_;
  }
  return scale_;
}

}  // namespace sky
