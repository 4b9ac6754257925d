/*
 * Each LateUpdate turns the player's z into a shift through ShiftFor; a nonzero shift is requested
 * from the engine and logged.
 */
#include "game/track/WorldRecentre.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace skyvane {

float WorldRecentre::ShiftFor(float z) const {
  const float step = std::floor(recentreStep);
  // The negated tests make a NaN setting mean no shift, as does a step below 1 metre.
  if (!(step >= 1.0f) || !(recentreDistance > 0.0f) || !std::isfinite(z) || z < recentreDistance) return 0.0f;
  // With the defaults, z = 1300 holds 2 whole steps, so the shift is -1024 and the player ends at
  // 276.
  return -std::floor(z / step) * step;
}

void WorldRecentre::LateUpdate() {
  const sky::GameObject* player = Player.Get();
  if (!player) return;
  const float shift = ShiftFor(player->transform()->position().z);
  if (shift == 0.0f) return;
  sky::Engine& engine = sky::Engine::Current();
  engine.RequestWorldShift({0.0f, 0.0f, shift});
  // Formatted on the stack: a long run does this every half a minute and allocates nothing in play.
  char line[128];
  const auto out = fmt::format_to_n(line, sizeof line, "World moved back {:.0f} m towards the origin ({:.0f} m from the start)",
                                    -shift, static_cast<double>(player->transform()->position().z) + engine.worldOrigin().z);
  // format_to_n returns the untruncated size, so the length is capped at the buffer.
  sky::Log::Info(std::string_view(line, std::min(out.size, sizeof line)));
}

void WorldRecentre::Fields(sky::FieldVisitor& v) {
  v("Player", Player);
  v("recentreDistance", recentreDistance);
  v("recentreStep", recentreStep);
}

}  // namespace skyvane
