// The move the planner counts on, axis by axis: it must start where the avatar is at the speed it has, never
// jump, never go faster than the stick allows, and come to rest on the target. A fault here sends the pilot
// into walls it thinks it has cleared.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bot/LanePlanner.h"

namespace skyvane::bot {
namespace {

struct MoveCase {
  const char* name;
  float x0, v0, x1;
};

TEST(LanePlannerMove, StartsAsTheAvatarIsAndComesToRestOnTheTarget) {
  constexpr float a = 20.0f;
  constexpr float dt = 0.001f;
  const MoveCase cases[] = {
      {"from rest", 0.0f, 0.0f, 0.85f},
      {"heading in slowly", 0.0f, 1.0f, 0.85f},
      {"heading in too fast to stop", 0.0f, 8.0f, 0.85f},
      {"moving away", 0.0f, -3.0f, 0.85f},
      {"already there, drifting", 0.85f, 0.5f, 0.85f},
      {"standing on the target", -0.4f, 0.0f, -0.4f},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto move = LanePlanner::AxisMove::Make(c.x0, c.v0, c.x1, a);
    EXPECT_NEAR(move.At(0.0f), c.x0, 1e-5f);
    EXPECT_NEAR((move.At(dt) - move.At(0.0f)) / dt, c.v0, 0.05f) << "it starts at the avatar's own speed";
    float previous = move.At(0.0f);
    float previousSpeed = c.v0;
    float peak = std::fabs(c.v0);
    for (float t = dt; t < 3.0f; t += dt) {
      const float x = move.At(t);
      const float speed = (x - previous) / dt;
      EXPECT_LE(std::fabs(speed - previousSpeed), a * dt * 1.5f + 1e-3f) << "at t=" << t << ": more than full stick";
      peak = std::max(peak, std::fabs(speed));
      previous = x;
      previousSpeed = speed;
    }
    EXPECT_NEAR(move.At(3.0f), c.x1, 1e-4f);
    EXPECT_NEAR(previousSpeed, 0.0f, 1e-3f) << "at rest on the target";
    // Full stick from a standstill where braking would end, over the rest of the way, is as fast as it gets.
    const float reach = std::fabs(c.x1 - c.x0) + c.v0 * c.v0 / (2.0f * a);
    EXPECT_LE(peak, std::max(std::fabs(c.v0), std::sqrt(a * reach)) + 0.05f) << "faster than the stick can make it";
  }
}

TEST(LanePlannerMove, WithoutAccelerationTheAvatarStaysWhereItIs) {
  const auto move = LanePlanner::AxisMove::Make(0.3f, 2.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(move.At(0.0f), 0.3f);
  EXPECT_FLOAT_EQ(move.At(1.0f), 0.3f);
}

}  // namespace
}  // namespace skyvane::bot
