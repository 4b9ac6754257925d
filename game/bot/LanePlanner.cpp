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

}  // namespace

LanePlanner::AxisMove LanePlanner::AxisMove::Make(float x0, float v0, float x1, float a) {
  AxisMove m;
  m.x0 = x0;
  m.v0 = v0;
  m.a = a;
  if (a <= 0.0f) {
    m.still = true;
    return m;
  }
  const float stop = v0 * std::fabs(v0) / (2.0f * a);  // where braking now would come to rest, relative to x0
  const float d = x1 - x0;
  if (v0 == 0.0f) {
    m.xs = x0;
  } else if (v0 * d <= 0.0f || std::fabs(stop) > std::fabs(d)) {
    m.brake = std::fabs(v0) / a;
    m.xs = x0 + stop;
  } else {
    // Heading for x1 and able to stop in time: the move from rest that would be at x0 with v0 by now.
    m.xs = x0 - stop;
    m.shift = std::fabs(v0) / a;
  }
  m.d = x1 - m.xs;
  m.total = 2.0f * std::sqrt(std::fabs(m.d) / a);
  return m;
}

float LanePlanner::AxisMove::At(float t) const {
  if (still) return x0;
  if (t < brake) return x0 + v0 * t - std::copysign(0.5f * a * t * t, v0);
  if (total <= 0.0f) return xs + d;
  const float u = std::clamp((t - brake + shift) / total, 0.0f, 1.0f);
  const float f = u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * (1.0f - u) * (1.0f - u);
  return xs + d * f;
}

void LanePlanner::Prepare(const FlightState& state, const std::vector<SeenObject>& seen, const PlanSettings& settings,
                          float forwardSpeed, float horizon) {
  items_.clear();
  samples_.clear();
  const float pz = state.position.z;
  for (const SeenObject& o : seen) {
    const bool hazard = o.kind == SeenKind::Hazard;
    Window w;
    // A hazard must be missed with room to spare; a coin or pickup must be touched, so it gets none.
    if (!TimeWindow(o, pz, state.halfSize.z + (hazard ? settings.margin : 0.0f), forwardSpeed, horizon, w)) continue;
    Item item;
    item.kind = o.kind;
    item.enter = w.enter;
    item.firstSample = static_cast<int>(samples_.size());
    if (hazard) {
      const float lateralSpeed = std::sqrt(o.velocity.x * o.velocity.x + o.velocity.y * o.velocity.y);
      const float extra = settings.margin + lateralSpeed * kSpeedMarginSeconds;
      item.halfSize = {o.bounds.extents.x + state.halfSize.x + extra, o.bounds.extents.y + state.halfSize.y + extra};
      item.worth = 0.0f;
      item.sampleCount =
          std::clamp(static_cast<int>(std::ceil((w.exit - w.enter) / kSampleSeconds)), 1, kMaxSamples) + 1;
    } else {
      item.halfSize = {o.bounds.extents.x + 0.8f * state.halfSize.x, o.bounds.extents.y + 0.8f * state.halfSize.y};
      item.worth = (o.kind == SeenKind::Pickup ? settings.pickupReward : settings.coinReward) / (1.0f + w.enter);
      item.sampleCount = 1;
    }
    for (int i = 0; i < item.sampleCount; ++i) {
      const float t = item.sampleCount == 1 ? 0.5f * (w.enter + w.exit)
                                            : w.enter + (w.exit - w.enter) * static_cast<float>(i) /
                                                            static_cast<float>(item.sampleCount - 1);
      const float lead = std::min(t, kMaxPredictionSeconds);
      samples_.push_back(
          {t, {o.bounds.center.x + o.velocity.x * lead, o.bounds.center.y + o.velocity.y * lead}});
    }
    items_.push_back(item);
  }
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if ((a.kind == SeenKind::Hazard) != (b.kind == SeenKind::Hazard)) return a.kind == SeenKind::Hazard;
    return a.enter < b.enter;
  });
}

LanePlanner::Outcome LanePlanner::Evaluate(const AxisMove& mx, const AxisMove& my, float horizon) const {
  Outcome out{horizon, 0.0f};
  auto touches = [&](const Item& item) {
    for (int i = 0; i < item.sampleCount; ++i) {
      const Sample& s = samples_[static_cast<size_t>(item.firstSample + i)];
      if (std::fabs(mx.At(s.t) - s.centre.x) <= item.halfSize.x && std::fabs(my.At(s.t) - s.centre.y) <= item.halfSize.y)
        return true;
    }
    return false;
  };
  for (const Item& item : items_) {
    if (item.kind == SeenKind::Hazard) {
      // Hazards are in the order they are met: the first one touched ends the clear flight.
      if (touches(item)) {
        out.clearSeconds = item.enter;
        break;
      }
    }
  }
  // Only what can be reached before the first hazard counts.
  for (const Item& item : items_) {
    if (item.kind == SeenKind::Hazard || item.enter >= out.clearSeconds) continue;
    if (touches(item)) out.reward += item.worth;
  }
  return out;
}

float LanePlanner::Search(const Model& model, const FlightBox& box, const PlanSettings& settings, float horizon,
                          Plan& plan) const {
  const sky::Vector2 from = model.from;
  const sky::Vector2 here{std::clamp(from.x, box.minX, box.maxX), std::clamp(from.y, box.minY, box.maxY)};
  float bestScore = -1e30f;
  auto consider = [&](sky::Vector2 c) {
    const Outcome o = Evaluate(AxisMove::Make(from.x, model.velocity.x, c.x, model.accelX),
                               AxisMove::Make(from.y, model.velocity.y, c.y, model.accelY), horizon);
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

  Prepare(state, seen, settings, forwardSpeed, horizon);
  Plan plan;
  plan.horizonSeconds = horizon;
  plan.straightClearSeconds = Evaluate(AxisMove::Make(calm.from.x, 0.0f, calm.from.x, 0.0f),
                                       AxisMove::Make(calm.from.y, 0.0f, calm.from.y, 0.0f), horizon)
                                  .clearSeconds;
  Search(calm, box, settings, horizon, plan);
  if (!plan.IsClear()) {
    // No calm way: see whether all the stick there is finds a longer one.
    Model hard = calm;
    hard.accelX = state.maxAccelX;
    hard.accelY = state.maxAccelY;
    Plan bold = plan;
    Search(hard, box, settings, horizon, bold);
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
