#include "game/bot/LanePlanner.h"

#include <algorithm>
#include <cmath>

namespace skyvane::bot {

namespace {
// Beyond this a hazard's last velocity says little about where it will be (strokes turn, roamers pick new points).
constexpr float kMaxPredictionSeconds = 0.6f;
// A moving hazard gets extra room for what the prediction misses, per metre per second of its speed.
constexpr float kSpeedMarginSeconds = 0.08f;
// Below this closing speed a thing ahead is not being approached.
constexpr float kMinClosingSpeed = 0.05f;
constexpr int kMaxSamples = 8;
constexpr float kSampleSeconds = 0.08f;
// Score weights: a second of clear flight outweighs everything else; then rewards; then steering effort.
constexpr float kClearWeight = 100.0f;
constexpr float kMoveWeight = 3.0f;
constexpr float kHomeWeight = 1.0f;
constexpr float kKeepBonus = 4.0f;

struct Window {
  float enter;
  float exit;
};

// When the avatar's front and back (reach along z) overlap the object's z extent, in seconds from now.
bool TimeWindow(const SeenObject& o, float pz, float reachZ, float forwardSpeed, float horizon, Window& w) {
  const float zmin = o.bounds.min().z - reachZ;
  const float zmax = o.bounds.max().z + reachZ;
  if (zmax < pz) return false;
  const float closing = forwardSpeed - o.velocity.z;
  if (zmin <= pz) {
    w.enter = 0.0f;
    w.exit = closing > kMinClosingSpeed ? (zmax - pz) / closing : horizon;
  } else {
    if (closing <= kMinClosingSpeed) return false;
    w.enter = (zmin - pz) / closing;
    w.exit = (zmax - pz) / closing;
  }
  if (w.enter > horizon) return false;
  w.exit = std::min(w.exit, horizon);
  return true;
}

bool Overlaps(sky::Vector2 p, const SeenObject& o, float t, sky::Vector2 room) {
  const float lead = std::min(t, kMaxPredictionSeconds);
  const sky::Vector3 c = o.bounds.center;
  const float cx = c.x + o.velocity.x * lead;
  const float cy = c.y + o.velocity.y * lead;
  return std::fabs(p.x - cx) <= o.bounds.extents.x + room.x && std::fabs(p.y - cy) <= o.bounds.extents.y + room.y;
}

float BangBang(float xs, float x1, float a, float t) {
  const float d = x1 - xs;
  const float total = 2.0f * std::sqrt(std::fabs(d) / a);
  if (total <= 0.0f) return x1;
  const float u = std::clamp(t / total, 0.0f, 1.0f);
  const float f = u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u);
  return xs + d * f;
}
float BangBangSeconds(float d, float a) { return 2.0f * std::sqrt(std::fabs(d) / a); }
}  // namespace

float LanePlanner::AxisPosition(float x0, float v0, float x1, float a, float t) {
  if (a <= 0.0f) return x0;
  if (v0 == 0.0f) return BangBang(x0, x1, a, t);
  const float d = x1 - x0;
  const float stop = v0 * std::fabs(v0) / (2.0f * a);  // where braking now would come to rest, relative to x0
  if (v0 * d <= 0.0f || std::fabs(stop) > std::fabs(d)) {
    const float brake = std::fabs(v0) / a;
    if (t <= brake) return x0 + v0 * t - std::copysign(0.5f * a * t * t, v0);
    return BangBang(x0 + stop, x1, a, t - brake);
  }
  // Heading for x1 and able to stop in time: the move from rest that would be at x0 with v0 by now.
  return BangBang(x0 - stop, x1, a, t + std::fabs(v0) / a);
}

float LanePlanner::AxisSeconds(float x0, float v0, float x1, float a) {
  if (a <= 0.0f) return 0.0f;
  const float d = x1 - x0;
  const float stop = v0 * std::fabs(v0) / (2.0f * a);
  if (v0 == 0.0f) return BangBangSeconds(d, a);
  if (v0 * d <= 0.0f || std::fabs(stop) > std::fabs(d)) return std::fabs(v0) / a + BangBangSeconds(d - stop, a);
  return BangBangSeconds(d + stop, a) - std::fabs(v0) / a;
}

LanePlanner::Outcome LanePlanner::Evaluate(const FlightState& state, const Model& model, sky::Vector2 target,
                                           const std::vector<SeenObject>& seen, const PlanSettings& settings,
                                           float forwardSpeed, float horizon) const {
  const float pz = state.position.z;
  Outcome out{horizon, 0.0f};

  for (const SeenObject& o : seen) {
    if (o.kind != SeenKind::Hazard) continue;
    Window w;
    if (!TimeWindow(o, pz, state.halfSize.z + settings.margin, forwardSpeed, horizon, w)) continue;
    if (w.enter >= out.clearSeconds) continue;
    const float lateralSpeed = std::sqrt(o.velocity.x * o.velocity.x + o.velocity.y * o.velocity.y);
    const float extra = settings.margin + lateralSpeed * kSpeedMarginSeconds;
    const sky::Vector2 room{state.halfSize.x + extra, state.halfSize.y + extra};
    const int steps = std::clamp(static_cast<int>(std::ceil((w.exit - w.enter) / kSampleSeconds)), 1, kMaxSamples);
    for (int i = 0; i <= steps; ++i) {
      const float t = w.enter + (w.exit - w.enter) * static_cast<float>(i) / static_cast<float>(steps);
      if (Overlaps(model.At(target, t), o, t, room)) {
        out.clearSeconds = w.enter;
        break;
      }
    }
  }

  // Only what can be reached before the first hazard counts; the avatar must touch it, so no margin.
  for (const SeenObject& o : seen) {
    if (o.kind == SeenKind::Hazard) continue;
    Window w;
    if (!TimeWindow(o, pz, state.halfSize.z, forwardSpeed, horizon, w)) continue;
    if (w.enter >= out.clearSeconds) continue;
    const float t = 0.5f * (w.enter + w.exit);
    const sky::Vector2 room{state.halfSize.x * 0.8f, state.halfSize.y * 0.8f};
    if (Overlaps(model.At(target, t), o, t, room)) {
      const float worth = o.kind == SeenKind::Pickup ? settings.pickupReward : settings.coinReward;
      out.reward += worth / (1.0f + w.enter);
    }
  }
  return out;
}

float LanePlanner::Search(const FlightState& state, const Model& model, const FlightBox& box,
                          const std::vector<SeenObject>& seen, const PlanSettings& settings, float forwardSpeed,
                          float horizon, Plan& plan) const {
  const sky::Vector2 from = model.from;
  const sky::Vector2 here{std::clamp(from.x, box.minX, box.maxX), std::clamp(from.y, box.minY, box.maxY)};
  float bestScore = -1e30f;
  auto consider = [&](sky::Vector2 c) {
    const Outcome o = Evaluate(state, model, c, seen, settings, forwardSpeed, horizon);
    float score = std::min(o.clearSeconds, horizon) * kClearWeight + o.reward;
    score -= kMoveWeight * (c - from).magnitude();
    score -= kHomeWeight * (c - settings.home).magnitude();
    if (hasPrevious_ && (c - previous_).magnitude() < 0.6f * std::min(settings.gridStepX, settings.gridStepY)) {
      score += kKeepBonus;
    }
    if (score > bestScore) {
      bestScore = score;
      plan.target = c;
      plan.clearSeconds = std::min(o.clearSeconds, horizon);
    }
  };

  const int columns = std::max(1, static_cast<int>(std::floor((box.maxX - box.minX) / settings.gridStepX)) + 1);
  const int rows = std::max(1, static_cast<int>(std::floor((box.maxY - box.minY) / settings.gridStepY)) + 1);
  // The grid is centred in the box, so a symmetric corridor gets symmetric targets (the middle lane among them).
  const float offsetX = 0.5f * ((box.maxX - box.minX) - static_cast<float>(columns - 1) * settings.gridStepX);
  const float offsetY = 0.5f * ((box.maxY - box.minY) - static_cast<float>(rows - 1) * settings.gridStepY);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      consider({box.minX + offsetX + static_cast<float>(c) * settings.gridStepX,
                box.minY + offsetY + static_cast<float>(r) * settings.gridStepY});
    }
  }
  consider(here);
  if (hasPrevious_) {
    consider({std::clamp(previous_.x, box.minX, box.maxX), std::clamp(previous_.y, box.minY, box.maxY)});
  }
  return bestScore;
}

Plan LanePlanner::Choose(const FlightState& state, const FlightBox& box, const std::vector<SeenObject>& seen,
                         const PlanSettings& settings) {
  const float forwardSpeed = std::max(state.velocity.z, 2.0f);
  const float horizon = std::clamp(settings.lookAhead / forwardSpeed, 0.5f, 4.0f);
  const Model calm{{state.position.x, state.position.y},
                   {state.velocity.x, state.velocity.y},
                   state.accelX,
                   state.accelY};

  Plan plan;
  plan.horizonSeconds = horizon;
  plan.straightClearSeconds =
      Evaluate(state, Model{calm.from, {}, 0.0f, 0.0f}, calm.from, seen, settings, forwardSpeed, horizon).clearSeconds;
  Search(state, calm, box, seen, settings, forwardSpeed, horizon, plan);
  if (!plan.IsClear()) {
    // No calm way: see whether all the stick there is finds a longer one.
    Model hard = calm;
    hard.accelX = state.maxAccelX;
    hard.accelY = state.maxAccelY;
    Plan bold = plan;
    Search(state, hard, box, seen, settings, forwardSpeed, horizon, bold);
    if (bold.clearSeconds > plan.clearSeconds) {
      plan = bold;
      plan.urgent = true;
    }
  }
  previous_ = plan.target;
  hasPrevious_ = true;
  return plan;
}

}  // namespace skyvane::bot
