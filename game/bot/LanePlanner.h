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
  // Lateral accelerations the plan counts on, and what full stick gives when a calm plan finds no way.
  float accelX = 12.0f;
  float accelY = 18.0f;
  float maxAccelX = 20.0f;
  float maxAccelY = 30.0f;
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
  // The way needs all the stick there is.
  bool urgent = false;
  bool IsClear() const { return clearSeconds >= horizonSeconds; }
};

class LanePlanner {
 public:
  Plan Choose(const FlightState& state, const FlightBox& box, const std::vector<SeenObject>& seen,
              const PlanSettings& settings);
  // Forgets the last target (a new run).
  void Reset() { hasPrevious_ = false; }

  // One axis of the modelled move: from `x0` moving at `v0` to rest at `x1`, with acceleration `a` — first
  // braking if it moves away from x1 (or too fast to stop on it), then full stick until halfway and full
  // stick back. Built once per target; At() is then cheap for every sample time.
  struct AxisMove {
    float x0 = 0.0f, v0 = 0.0f, a = 0.0f;
    float brake = 0.0f;  // seconds of braking first
    float xs = 0.0f, d = 0.0f, total = 0.0f;  // then from rest at xs over d in total seconds
    float shift = 0.0f;  // seconds of that move already behind it, when it heads for x1 already
    bool still = false;
    static AxisMove Make(float x0, float v0, float x1, float a);
    float At(float t) const;
  };

 private:
  struct Outcome {
    float clearSeconds;
    float reward;
  };
  struct Model {
    sky::Vector2 from;
    sky::Vector2 velocity;
    float accelX;
    float accelY;
  };
  // What the seen objects mean for this look, whatever the target: when the avatar is level with each one
  // and where that one will be then. Hazards come first, soonest first, so a search can stop early.
  struct Sample {
    float t;
    sky::Vector2 centre;
  };
  struct Item {
    SeenKind kind;
    float enter;
    sky::Vector2 halfSize;  // the object's, grown by the room the avatar needs
    float worth;
    int firstSample;
    int sampleCount;
  };
  void Prepare(const FlightState& state, const std::vector<SeenObject>& seen, const PlanSettings& settings,
               float forwardSpeed, float horizon);
  Outcome Evaluate(const AxisMove& mx, const AxisMove& my, float horizon) const;
  // The best target of the grid under one motion model; fills `plan`'s target and clear time.
  float Search(const Model& model, const FlightBox& box, const PlanSettings& settings, float horizon,
               Plan& plan) const;

  std::vector<Item> items_;
  std::vector<Sample> samples_;
  sky::Vector2 previous_;
  bool hasPrevious_ = false;
};

}  // namespace skyvane::bot
