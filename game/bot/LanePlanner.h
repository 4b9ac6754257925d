// Chooses where in the corridor's cross-section the bot should fly next. It looks at what lies ahead (hazards
// to miss, coins and pickups to take), tries a grid of lateral targets, models the flight from where the
// avatar is to each of them, and keeps the target that stays clear of hazards longest, then the one that
// collects most, then the one that needs the least steering.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace skyvane::bot {

enum class SeenKind : int32_t { Hazard = 0, Coin = 1, Pickup = 2 };

// Something the bot saw ahead, as the physics world has it now.
struct SeenObject {
  SeenKind kind = SeenKind::Hazard;
  sky::Bounds bounds;
  // Estimated from the last look; zero for something seen for the first time.
  sky::Vector3 velocity;
};

struct FlightState {
  // Centre and half size of the avatar's collider.
  sky::Vector3 position;
  sky::Vector3 halfSize{0.25f, 0.5f, 0.25f};
  sky::Vector3 velocity;
  // Lateral accelerations at full stick.
  float accelX = 20.0f;
  float accelY = 30.0f;
};

// Where the avatar's centre may go.
struct FlightBox {
  float minX = -1.0f;
  float maxX = 1.0f;
  float minY = 0.0f;
  float maxY = 2.0f;
};

struct PlanSettings {
  float lookAhead = 30.0f;  // metres ahead of the avatar
  float margin = 0.12f;     // kept between the avatar and a hazard
  float gridStepX = 0.2125f;
  float gridStepY = 0.25f;
  float coinReward = 4.0f;
  float pickupReward = 14.0f;
  // Where the avatar rests when nothing asks it to move (the middle lane at its starting height).
  sky::Vector2 home;
};

struct Plan {
  sky::Vector2 target;
  // Seconds of flight before the chosen path meets a hazard (the horizon when it meets none).
  float clearSeconds = 0.0f;
  // The same for flying straight on from where the avatar is.
  float straightClearSeconds = 0.0f;
  float horizonSeconds = 0.0f;
  bool IsClear() const { return clearSeconds >= horizonSeconds; }
};

class LanePlanner {
 public:
  Plan Choose(const FlightState& state, const FlightBox& box, const std::vector<SeenObject>& seen,
              const PlanSettings& settings);
  // Forgets the last target (a new run).
  void Reset() { hasPrevious_ = false; }

  // The avatar's lateral position `t` seconds after it set off from `from` toward `to`, with the given
  // accelerations: full stick until halfway, then full stick back, axis by axis.
  static sky::Vector2 PathPoint(sky::Vector2 from, sky::Vector2 to, float t, float accelX, float accelY);
  // Seconds that move takes.
  static float TravelSeconds(sky::Vector2 from, sky::Vector2 to, float accelX, float accelY);

 private:
  struct Outcome {
    float clearSeconds;
    float reward;
  };
  Outcome Evaluate(const FlightState& state, sky::Vector2 target, const std::vector<SeenObject>& seen,
                   const PlanSettings& settings, float forwardSpeed, float horizon) const;

  sky::Vector2 previous_;
  bool hasPrevious_ = false;
};

}  // namespace skyvane::bot
