#include "game/bot/AutoPilot.h"

#include "game/multiplayer/PunchMultiplayerMechanic.h"
#include "platform/realtime/NetworkView.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameController.h"
#include "game/player/PlayerInteractions.h"
#include "game/player/PlayerMovement.h"
#include "game/powerups/BasePowerup.h"
#include "game/run/MobileTutorialStep.h"
#include "game/run/TutorialManager.h"
#include "platform/input/InputTestDevices.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace skyvane::bot {

namespace {
// How often a missing avatar is looked for (a scene search walks every object).
constexpr int64_t kSearchEveryFrames = 15;
// If pulling the trigger has not started the run after this long, the stick nudges it instead.
constexpr double kTriggerPatienceSeconds = 0.5;
constexpr float kStartNudge = 0.2f;
// Walls are looked for this far to each side.
constexpr float kWallReach = 4.0f;
constexpr float kWallClearance = 0.1f;
// The pulse is fired at a hazard the straight path meets within this time, at most this often.
constexpr float kShootWithinSeconds = 0.9f;
constexpr double kShotIntervalSeconds = 0.5;
constexpr float kFallbackStrafe = 20.0f;
constexpr float kVerticalSteerFactor = 1.5f;
// Braking is planned with this share of the full stick, which leaves the rest for what the plan missed.
constexpr float kBrakeShare = 0.7f;
constexpr float kUrgentBrakeShare = 0.9f;
// How hard the stick chases the wanted lateral speed, per second.
constexpr float kSpeedGain = 15.0f;
// The planner's bold plans count on nearly all of it.
constexpr float kBoldAccelShare = 0.95f;
}  // namespace

AutoPilot::AutoPilot() : devices_(std::make_unique<sky::InputTestDevices>()) {}

AutoPilot::~AutoPilot() = default;

void AutoPilot::OnEngineShutdown() {
  // The devices belong to the process-wide input system; they must not outlive the engine's run.
  devices_.reset();
}

PlayerMovement* AutoPilot::player() const { return player_.Get(); }

void AutoPilot::SetEnabled(bool on) {
  if (enabled_ && !on) LetGo();
  enabled_ = on;
}

void AutoPilot::SetStick(sky::Vector2 v) {
  if (!devices_) return;
  if (v.x == stick_.x && v.y == stick_.y) return;
  stick_ = v;
  devices_->Set(devices_->gamepad().leftStick(), v);
}

void AutoPilot::SetTrigger(bool pressed) {
  if (!devices_ || pressed == trigger_) return;
  trigger_ = pressed;
  devices_->Set(devices_->gamepad().rightTrigger(), pressed ? 1.0f : 0.0f);
}

void AutoPilot::SetShoot(bool pressed) {
  if (!devices_ || pressed == shootDown_) return;
  shootDown_ = pressed;
  if (pressed) {
    devices_->Press(sky::Key::F);
  } else {
    devices_->Release(sky::Key::F);
  }
}

void AutoPilot::LetGo() {
  SetStick({});
  SetTrigger(false);
  SetShoot(false);
  if (punchDown_ && devices_) {
    devices_->Release(sky::Key::G);
    punchDown_ = false;
  }
}

void AutoPilot::FindPlayer() {
  if (player_) return;
  const int64_t frame = sky::Time::frameCount();
  if (frame - lastSearchFrame_ < kSearchEveryFrames) return;
  lastSearchFrame_ = frame;
  for (PlayerMovement* m : sky::FindObjectsOfType<PlayerMovement>()) {
    // In a race the pilot flies this device's own avatar, never the other racer's copy.
    if (m->isMultiplayer) {
      const sky::NetworkView* view = m->GetComponent<sky::NetworkView>();
      if (view && !view->IsMine()) continue;
    }
    player_ = m;
    punch_ = m->GetComponent<PunchMultiplayerMechanic>();
    tutorial_ = sky::FindObjectOfType<TutorialManager>(true);
    scanner_.Reset();
    planner_.Reset();
    homeSet_ = false;
    startPressedAt_ = -1.0;
    return;
  }
}

bool AutoPilot::TutorialDirection(sky::Vector2& direction) const {
  TutorialManager* tutorial = tutorial_.Get();
  if (!tutorial || !tutorial->isActiveAndEnabled() || !tutorial->Interacting) return false;
  const int32_t step = tutorial->UICount;
  if (step < 0 || step > 3) return false;
  // Read the card on screen; the cards teach up, down, left and right in that order if one says nothing.
  static constexpr sky::Vector2 kByStep[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
  direction = kByStep[step];
  if (step < static_cast<int32_t>(tutorial->TutorialsUI.size())) {
    sky::GameObject* card = tutorial->TutorialsUI[static_cast<size_t>(step)].Get();
    MobileTutorialStep* hint = card ? card->GetComponentInChildren<MobileTutorialStep>(true) : nullptr;
    if (hint) {
      switch (hint->direction) {
        case MobileTutorialStep::Direction::Up: direction = {0, 1}; break;
        case MobileTutorialStep::Direction::Down: direction = {0, -1}; break;
        case MobileTutorialStep::Direction::Left: direction = {-1, 0}; break;
        case MobileTutorialStep::Direction::Right: direction = {1, 0}; break;
        case MobileTutorialStep::Direction::Finish: break;
      }
    }
  }
  return true;
}

FlightBox AutoPilot::MakeFlightBox(sky::GameObject* player) {
  FlightBox box;
  box.minX = -defaultHalfWidth;
  box.maxX = defaultHalfWidth;
  box.minY = homeY_ - defaultBelow;
  box.maxY = homeY_ + defaultAbove;
  const sky::Vector3 half = scanner_.playerHalfSize();
  const TrackScanner::Walls walls = scanner_.FindWalls(player, kWallReach);
  if (walls.hasLeft) box.minX = std::max(box.minX, walls.left + half.x + kWallClearance);
  if (walls.hasRight) box.maxX = std::min(box.maxX, walls.right - half.x - kWallClearance);
  if (walls.hasFloor) box.minY = std::max(box.minY, walls.floor + half.y + kWallClearance);
  if (walls.hasCeiling) box.maxY = std::min(box.maxY, walls.ceiling - half.y - kWallClearance);
  // A corridor narrower than the avatar leaves only its middle.
  if (box.minX > box.maxX) box.minX = box.maxX = 0.5f * (box.minX + box.maxX);
  if (box.minY > box.maxY) box.minY = box.maxY = 0.5f * (box.minY + box.maxY);
  return box;
}

sky::Vector2 AutoPilot::Steer(PlayerMovement& movement, sky::Vector2 target, bool urgent) {
  const float strafe = movement.StrafeSpeed > 0.0f ? movement.StrafeSpeed : kFallbackStrafe;
  const float ax = strafe;
  const float ay = strafe * kVerticalSteerFactor;
  const sky::Vector3 pos = scanner_.playerCentre();
  sky::Vector3 vel;
  sky::Vector3 drag;
  bool gravity = false;
  if (sky::Rigidbody* body = movement.RB.Get()) {
    vel = body->velocity();
    gravity = body->useGravity();
    drag = body->axisDrag() + sky::Vector3::one() * body->drag();
  }
  // Fly each axis at the speed from which braking still stops on the target (close by, a gentler speed that
  // shrinks with the distance), and steer to that speed.
  const float brakeShare = urgent ? kUrgentBrakeShare : kBrakeShare;
  auto axis = [&](float d, float v, float a) {
    const float speed = std::min(std::sqrt(2.0f * brakeShare * a * std::fabs(d)), steeringResponse * std::fabs(d));
    return kSpeedGain * (std::copysign(speed, d) - v);
  };
  // The body's drag takes speed away all the time: what holds the wanted speed is added, as for gravity.
  auto held = [&](float d, float v, float a, float k) {
    const float speed = std::min(std::sqrt(2.0f * brakeShare * a * std::fabs(d)), steeringResponse * std::fabs(d));
    return axis(d, v, a) + k * std::copysign(speed, d);
  };
  const float wantX = held(target.x - pos.x, vel.x, ax, drag.x);
  float wantY = held(target.y - pos.y, vel.y, ay, drag.y);
  // Hold the avatar up against gravity as well as steering it.
  if (gravity) wantY -= sky::Physics::gravity().y;
  return {std::clamp(wantX / ax, -1.0f, 1.0f), std::clamp(wantY / ay, -1.0f, 1.0f)};
}

void AutoPilot::Shoot(PlayerMovement& movement, double now) {
  // A press lasts one frame.
  if (shootDown_) {
    SetShoot(false);
    return;
  }
  auto* interactions = movement.GetComponent<PlayerInteractions>();
  if (!interactions) return;
  bool armed = false;
  for (const sky::Ref<IPlayerEffect>& effect : interactions->currentPowerupList) {
    const auto* e = dynamic_cast<const BasePowerup*>(effect.Get());
    if (e && e->isActiveAndEnabled() && e->powerup && e->powerup->powerupType == PowerupType::QuantumPulse) {
      armed = true;
      break;
    }
  }
  if (!armed || now - lastShot_ < kShotIntervalSeconds) return;
  if (plan_.straightClearSeconds >= std::min(kShootWithinSeconds, plan_.horizonSeconds)) return;
  lastShot_ = now;
  ++shots_;
  SetShoot(true);
}

void AutoPilot::OnFrameStart() {
  if (!enabled_ || !devices_) return;
  FindPlayer();
  PlayerMovement* movement = player_.Get();
  GameController* hub = GameController::Current();
  if (!movement || !movement->gameObject()->activeInHierarchy() || (hub && hub->isGameOver)) {
    LetGo();
    return;
  }
  sky::GameObject* avatar = movement->gameObject();
  const double now = sky::Time::timeAsDouble();

  if (!movement->HasPlayerStartedMoving()) {
    SetStick({});
    if (hub && hub->isGameStarted) {
      if (startPressedAt_ < 0.0) startPressedAt_ = now;
      SetTrigger(true);
      if (now - startPressedAt_ > kTriggerPatienceSeconds) SetStick({0.0f, kStartNudge});
    }
    return;
  }
  SetTrigger(false);

  scanner_.Scan(avatar, settings.lookAhead, now);
  if (!homeSet_) {
    // A racer starts on the floor; it flies best in the corridor's middle.
    homeY_ = movement->isMultiplayer ? kRaceHomeY : scanner_.playerCentre().y;
    homeSet_ = true;
  }

  sky::Vector2 taught;
  if (TutorialDirection(taught)) {
    SetShoot(false);
    SetStick(taught);
    return;
  }

  const FlightBox box = MakeFlightBox(avatar);
  FlightState state;
  state.position = scanner_.playerCentre();
  state.halfSize = scanner_.playerHalfSize();
  if (sky::Rigidbody* body = movement->RB.Get()) state.velocity = body->velocity();
  const float strafe = movement->StrafeSpeed > 0.0f ? movement->StrafeSpeed : kFallbackStrafe;
  state.accelX = strafe * plannedAccelShare;
  state.accelY = strafe * kVerticalSteerFactor * plannedAccelShare;
  state.maxAccelX = strafe * kBoldAccelShare;
  state.maxAccelY = strafe * kVerticalSteerFactor * kBoldAccelShare;
  settings.home = {0.5f * (box.minX + box.maxX), std::clamp(homeY_, box.minY, box.maxY)};

  plan_ = planner_.Choose(state, box, scanner_.seen(), settings);
  sky::Vector2 target = plan_.target;
  if (!plan_.urgent) ChaseRival(*movement, box, target);
  SetStick(Steer(*movement, target, plan_.urgent));
  Shoot(*movement, now);
  Punch();
}

void AutoPilot::ChaseRival(PlayerMovement& movement, const FlightBox& box, sky::Vector2& target) const {
  // Just behind the other racer, with nothing to dodge: line up behind it, where a punch reaches.
  if (!movement.isMultiplayer) return;
  const sky::GameObject* rival = Rival(movement);
  if (!rival) return;
  const sky::Vector3 mine = movement.transform()->position();
  const sky::Vector3 theirs = rival->transform()->position();
  const float ahead = theirs.z - mine.z;
  if (ahead < 0.0f || ahead > kChaseReach) return;
  target.x = std::clamp(theirs.x, box.minX, box.maxX);
  target.y = std::clamp(theirs.y, box.minY, box.maxY);
}

const sky::GameObject* AutoPilot::Rival(const PlayerMovement& movement) const {
  for (PlayerMovement* m : sky::FindObjectsOfType<PlayerMovement>()) {
    if (m != &movement && m->isMultiplayer) return m->gameObject();
  }
  return nullptr;
}

void AutoPilot::Punch() {
  // A press lasts one frame.
  if (punchDown_) {
    devices_->Release(sky::Key::G);
    punchDown_ = false;
    return;
  }
  PunchMultiplayerMechanic* punch = punch_.Get();
  if (!punch || !punch->WouldHit()) return;
  devices_->Press(sky::Key::G);
  punchDown_ = true;
  ++punches_;
}

}  // namespace skyvane::bot
