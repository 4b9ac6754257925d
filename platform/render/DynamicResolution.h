// The 3D view's render scale, chosen from how long recent frames took against the frame budget. A software
// rasteriser spends its time filling pixels, so a frame's cost goes with the square of the scale: when frames run
// over, the scale drops at once by what that model says brings them back under; when they leave plenty to spare
// it climbs one step at a time, and only while the model says the next step still fits. Each change waits for a
// window of frames at the new size, and the window's median decides, so one slow frame (a scene being loaded, a
// screenshot) moves nothing and the scale does not flicker between two sizes.
#pragma once

#include <array>

namespace sky {

class DynamicResolution {
 public:
  static constexpr float kMinScale = 0.5f;
  static constexpr float kStep = 0.05f;
  // Frames measured at one scale before it may change.
  static constexpr int kWindow = 9;

  // Seconds a frame may take (1 / the target frame rate); 0 or less switches scaling off at full size.
  void SetBudget(double seconds);
  double budget() const { return budget_; }
  // One frame's working time (everything but the pacing sleep); returns the scale for the next frame.
  float Report(double frameSeconds);
  float scale() const { return scale_; }
  // How often the scale has changed, for benchmarks and logs.
  int changes() const { return changes_; }

 private:
  void Restart();
  double Median();

  double budget_ = 0.0;
  float scale_ = 1.0f;
  int changes_ = 0;
  int count_ = 0;
  std::array<double, kWindow> samples_{};
};

}  // namespace sky
