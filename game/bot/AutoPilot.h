// The autoplay pilot: plays a single-player run the way a decent player would, and only through the input a
// player has. Each frame, before the input update, it finds the avatar, looks down the corridor, picks a place
// to fly to (clear of obstacles, through coins and pickups) and holds the gamepad's left stick — the "Move"
// action — toward it. It starts the run with the gamepad's trigger ("Jump"), follows the tutorial's hint
// cards, and fires the quantum pulse ("Shoot", key f) at obstacles straight ahead.
#pragma once

#include <memory>

#include "game/bot/LanePlanner.h"
#include "game/bot/TrackScanner.h"
#include "platform/core/Core.h"

namespace sky {
class InputTestDevices;
}

namespace skyvane {
class PlayerMovement;
class PunchMultiplayerMechanic;
class TutorialManager;
}  // namespace skyvane

namespace skyvane::bot {

class AutoPilot : public sky::EngineSystem {
 public:
  AutoPilot();
  ~AutoPilot() override;

  // Runs before the input update (-1000), so what it queues is read in the same frame.
  int Order() const override { return -1100; }
  void OnFrameStart() override;
  void OnEngineShutdown() override;

  // Off: the pilot lets go of every control and watches.
  void SetEnabled(bool on);
  bool enabled() const { return enabled_; }

  PlanSettings settings;
  // Lateral speed per metre still to go near the target: higher settles faster, with more stick.
  float steeringResponse = 7.0f;
  // Share of the avatar's full lateral acceleration the planner counts on (the loop does not use all of it).
  float plannedAccelShare = 0.6f;
  // Half width of the flight box around the corridor's middle, and its reach below and above the height the
  // avatar started at, where no wall, floor or ceiling tells better.
  float defaultHalfWidth = 1.1f;
  float defaultBelow = 1.0f;
  float defaultAbove = 1.2f;

  // What the pilot did.
  int shotsFired() const { return shots_; }
  // Punches thrown in races.
  int punchesThrown() const { return punches_; }
  const Plan& lastPlan() const { return plan_; }
  sky::Vector2 lastStick() const { return stick_; }
  PlayerMovement* player() const;

 private:
  void FindPlayer();
  void LetGo();
  void SetStick(sky::Vector2 v);
  void SetTrigger(bool pressed);
  void SetShoot(bool pressed);
  // The direction the tutorial's current hint card teaches, when a step waits for it.
  bool TutorialDirection(sky::Vector2& direction) const;
  FlightBox MakeFlightBox(sky::GameObject* player);
  sky::Vector2 Steer(PlayerMovement& movement, sky::Vector2 target, bool urgent);
  void Shoot(PlayerMovement& movement, double now);
  void ChaseRival(PlayerMovement& movement, const FlightBox& box, sky::Vector2& target) const;
  const sky::GameObject* Rival(const PlayerMovement& movement) const;
  void Punch();

  static constexpr float kRaceHomeY = 1.2f;
  // How far ahead the other racer may be for the pilot to line up behind it.
  static constexpr float kChaseReach = 3.0f;

  std::unique_ptr<sky::InputTestDevices> devices_;
  sky::Ref<PlayerMovement> player_;
  sky::Ref<PunchMultiplayerMechanic> punch_;
  sky::Ref<TutorialManager> tutorial_;
  TrackScanner scanner_;
  LanePlanner planner_;
  Plan plan_;
  sky::Vector2 stick_;
  float homeY_ = 0.0f;
  bool homeSet_ = false;
  bool enabled_ = true;
  bool trigger_ = false;
  bool shootDown_ = false;
  double lastShot_ = -1e9;
  double startPressedAt_ = -1.0;
  int shots_ = 0;
  int punches_ = 0;
  bool punchDown_ = false;
  int64_t lastSearchFrame_ = -1000;
};

}  // namespace skyvane::bot
