// The 3D view's scale against the frame budget, fed with frame times from a cost model of a fill-bound frame
// (a fixed part plus a part that goes with the number of pixels).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/DynamicResolution.h"

namespace sky {
namespace {

constexpr double kBudget = 1.0 / 60.0;

struct Frame {
  double fixedMs;  // logic, the 2D layer, the stretch
  double fillMs;   // the 3D view's pixels at full size
  double Cost(float scale) const { return (fixedMs + fillMs * scale * scale) / 1000.0; }
};

// Plays `frames` frames through the controller; the scale it settles on.
float Settle(DynamicResolution& dr, const Frame& f, int frames) {
  for (int i = 0; i < frames; ++i) dr.Report(f.Cost(dr.scale()));
  return dr.scale();
}

TEST(DynamicResolutionTest, SettlesWhereTheFrameFitsAndStaysThere) {
  struct Case {
    const char* what;
    Frame frame;
  };
  const Case cases[] = {
      {"cheap frame: full size", {2, 8}},
      {"just over: one step or two", {2, 15.5}},
      {"twice the budget", {2, 32}},
      {"three times: held at the floor", {3, 50}},
      {"mostly fixed cost", {11, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DynamicResolution dr;
    dr.SetBudget(kBudget);
    const float settled = Settle(dr, c.frame, 600);
    const int changes = dr.changes();
    // Settled: another ten seconds move nothing.
    EXPECT_EQ(Settle(dr, c.frame, 600), settled);
    EXPECT_EQ(dr.changes(), changes);
    EXPECT_GE(settled, DynamicResolution::kMinScale);
    EXPECT_LE(settled, 1.0f);
    // Under budget unless even the floor cannot get there, and not needlessly small: the next step up would
    // have run over (or the frame is already at full size).
    if (settled > DynamicResolution::kMinScale) EXPECT_LE(c.frame.Cost(settled), kBudget * 0.92);
    if (settled < 1.0f) EXPECT_GT(c.frame.Cost(settled + DynamicResolution::kStep), kBudget * 0.8);
  }
}

TEST(DynamicResolutionTest, DropsAtOnceButClimbsBackAStepAtATime) {
  DynamicResolution dr;
  dr.SetBudget(kBudget);
  // Twice the budget, all of it fill: one window takes it most of the way down.
  for (int i = 0; i < DynamicResolution::kWindow; ++i) dr.Report(2 * kBudget);
  EXPECT_LE(dr.scale(), 0.65f);
  EXPECT_EQ(dr.changes(), 1);
  // The load goes away: back to full size, never more than one step a window.
  float last = dr.scale();
  for (int w = 0; w < 20; ++w) {
    for (int i = 0; i < DynamicResolution::kWindow; ++i) dr.Report(0.2 * kBudget);
    EXPECT_LE(dr.scale() - last, DynamicResolution::kStep + 1e-4f);
    last = dr.scale();
  }
  EXPECT_FLOAT_EQ(dr.scale(), 1.0f);
}

TEST(DynamicResolutionTest, OneSlowFrameOrNoBudgetMovesNothing) {
  DynamicResolution dr;
  dr.SetBudget(kBudget);
  // A scene load: 200 ms once in a window of ordinary frames.
  for (int w = 0; w < 5; ++w)
    for (int i = 0; i < DynamicResolution::kWindow; ++i) dr.Report(i == 3 ? 0.2 : 0.5 * kBudget);
  EXPECT_EQ(dr.scale(), 1.0f);
  EXPECT_EQ(dr.changes(), 0);

  // Scaled down, then the cap goes (an uncapped loop has no budget to keep): back to full size at once.
  for (int i = 0; i < DynamicResolution::kWindow; ++i) dr.Report(3 * kBudget);
  EXPECT_LT(dr.scale(), 1.0f);
  dr.SetBudget(0.0);
  EXPECT_EQ(dr.scale(), 1.0f);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(dr.Report(1.0), 1.0f);
}

}  // namespace
}  // namespace sky
