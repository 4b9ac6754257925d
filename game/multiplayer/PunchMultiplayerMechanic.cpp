/*
 * Lets a racer punch the opponent, with the puncher's device choosing the target. OnPunch() checks
 * ownership, cooldown and game state, casts a box ahead and sends the target's view id to all
 * devices. On each, OnRpc() checks the sender and the cooldown again, then PunchAt() plays the
 * animation and pushes that racer if it is near enough there. Without a network view, Punch() does
 * the cast, animation and push locally. Play() starts the cooldown on both paths.
 */
#include "game/multiplayer/PunchMultiplayerMechanic.h"

#include <fmt/format.h>

#include <cmath>

#include "game/core/GameController.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/player/ControlsManager.h"
#include "game/player/PlayerMovement.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/anim/Animator.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/realtime/RealtimeSession.h"
#include "platform/physics/Collider.h"

namespace skyvane {

namespace {
constexpr const char* kPunchTrigger = "isPunch";
// The values are bit positions in droppedReasons_, so each must be distinct and below 32.
enum DropReason { kNotOwner = 0, kTooSoon = 1, kOutOfReach = 2 };

double Now() { return sky::Time::unscaledTimeAsDouble(); }
}  // namespace

void PunchMultiplayerMechanic::Awake() {
  if (GameController* hub = GameController::Current()) m_ControlsManager = hub->m_ControlsManager;
}

void PunchMultiplayerMechanic::Start() {
  PV = GetComponent<sky::NetworkView>();
  m_PlayerMovement = GetComponent<PlayerMovement>();
  if (!m_Anim) m_Anim = GetComponentInChildren<sky::Animator>();
}

void PunchMultiplayerMechanic::OnEnable() {
  // The one punch input belongs to the player's own avatar; the other racer's copy neither listens nor, when
  // it goes, switches the input off.
  const sky::NetworkView* view = GetComponent<sky::NetworkView>();
  if (view && !view->IsMine()) return;
  ControlsManager* controls = m_ControlsManager.Get();
  if (!controls) controls = sky::FindObjectOfType<ControlsManager>();
  if (!controls) return;
  sky::InputAction& punch = controls->SkyvaneControls().Player.Punch;
  subscription_ = punch.performed.Add([this](const sky::InputAction::CallbackContext&) { OnPunch(); });
  punch.Enable();
  // Remembered so that OnDisable() unsubscribes from the same controls, even if another manager
  // could be found by then.
  subscribedTo_ = controls;
}

void PunchMultiplayerMechanic::OnDisable() {
  ControlsManager* controls = subscribedTo_.Get();
  // A zero subscription means this avatar never listened, so the other racer's copy leaves the
  // shared input enabled.
  if (controls && subscription_ != 0) {
    sky::InputAction& punch = controls->SkyvaneControls().Player.Punch;
    punch.performed.Remove(subscription_);
    punch.Disable();
  }
  subscription_ = 0;
  subscribedTo_.Reset();
}

// Without a view there is no other owner, so the avatar counts as the player's own.
bool PunchMultiplayerMechanic::Owned() const {
  const sky::NetworkView* view = PV.Get();
  return !view || view->IsMine();
}

// The slack shortens the wait: a cooldown of 1 s with a slack of 0.2 s would end after 0.8 s.
bool PunchMultiplayerMechanic::CoolingDown(double slack) const { return Now() - lastPunchAt_ < punchCooldown - slack; }

void PunchMultiplayerMechanic::OnPunch() {
  // Both avatars listen to the one punch input; only the player's own avatar answers it.
  if (!Owned() || CoolingDown()) return;
  const GameController* hub = GameController::Current();
  // Punches count only between the start and the end of the game; with no game controller this
  // limit does not apply.
  if (hub && (!hub->isGameStarted || hub->isGameOver)) return;
  if (sky::NetworkView* view = PV.Get()) {
    const PlayerMovement* target = Cast();
    const sky::NetworkView* targetView = target ? target->GetComponent<sky::NetworkView>() : nullptr;
    // A miss is sent as well, with target 0, so that all devices play the animation.
    view->RPC(race::kPunch, sky::RpcTarget::All, {targetView ? targetView->ViewID : 0});
  } else {
    Punch();
  }
}

// Logs each reason once per avatar, so repeated bad calls cannot flood the log: reason 2 uses bit
// 4, and once it is set later drops for that reason return at once.
void PunchMultiplayerMechanic::DropOnce(int reason, int32_t sender, const char* why) {
  const uint32_t bit = 1u << reason;
  if (droppedReasons_ & bit) return;
  droppedReasons_ |= bit;
  sky::Log::Warning(fmt::format("Ignored \"{}\" for '{}' from player {}: {} (more are ignored silently)", race::kPunch,
                                gameObject()->name(), sender, why));
}

bool PunchMultiplayerMechanic::OnRpc(std::string_view method, const sky::RpcArgs& args) {
  if (method != race::kPunch) return false;
  const sky::RpcInfo& info = sky::NetworkView::CurrentCallInfo();
  const sky::NetworkView* view = PV ? PV.Get() : GetComponent<sky::NetworkView>();
  // Online every call carries the server's stamp of its sender; only the avatar's own player punches with it.
  if (info.Sender != 0 && view && view->OwnerActorNr != 0 && info.Sender != view->OwnerActorNr) {
    DropOnce(kNotOwner, info.Sender, "the avatar is not theirs");
    return true;
  }
  const sky::RealtimeClient* client = sky::Realtime::Client();
  // Calls from another device may arrive closer together than they were sent, as network delay
  // varies, so they get some slack; this device's own calls get none.
  const bool fromElsewhere = info.Sender != 0 && client && info.Sender != client->LocalActor();
  if (CoolingDown(fromElsewhere ? kArrivalSlack : 0.0)) {
    DropOnce(kTooSoon, info.Sender, "too soon after the last punch");
    return true;
  }
  // A call that names no target falls back to a cast made on this device.
  if (args.empty()) {
    Punch();
    return true;
  }
  const int32_t target = static_cast<int32_t>(sky::RpcArgDouble(args, 0, 0.0));
  PunchAt(target);
  return true;
}

// Casts a box along +z from the offset centre and returns the racer it hits, or nullptr. The hit
// stays in the member `ray`, which each cast may overwrite.
PlayerMovement* PunchMultiplayerMechanic::Cast() {
  const sky::Vector3 centre = transform()->position() + BoxCastOffset;
  if (!sky::Physics::BoxCast(centre, kHalfExtents, sky::Vector3(0.0f, 0.0f, 1.0f), ray, sky::Quaternion::identity(),
                             kCastDistance, LayerToInteract)) {
    return nullptr;
  }
  sky::GameObject* hit = ray.collider ? ray.collider->gameObject() : nullptr;
  if (!hit) return nullptr;
  // The collider may sit on a child of the avatar, so the movement component is searched for up
  // the hierarchy.
  PlayerMovement* target = hit->GetComponentInParent<PlayerMovement>();
  // The box starts ahead of the avatar's own body; should it still touch it, that is no hit.
  return target && target != m_PlayerMovement.Get() ? target : nullptr;
}

// Only asks: it plays nothing, pushes nobody and leaves the cooldown as it is.
bool PunchMultiplayerMechanic::WouldHit() { return !CoolingDown() && Cast() != nullptr; }

void PunchMultiplayerMechanic::Play() {
  // The cooldown starts with the animation, so a punch that misses costs as much as one that hits.
  lastPunchAt_ = Now();
  ++punchesPlayed_;
  if (sky::Animator* anim = m_Anim.Get()) anim->SetTrigger(kPunchTrigger);
}

void PunchMultiplayerMechanic::Push(PlayerMovement& target) {
  target.AddForce(kPunchPushSeconds, PushDirection::Back);
  sky::Log::Info("Punched " + target.gameObject()->name());
}

void PunchMultiplayerMechanic::Punch() {
  Play();
  if (PlayerMovement* target = Cast()) Push(*target);
}

// The animation plays before the target is looked at, so an id of 0, an unknown view or a refused
// push still shows the punch and starts the cooldown.
void PunchMultiplayerMechanic::PunchAt(int32_t targetView) {
  Play();
  if (targetView <= 0) return;
  sky::RealtimeSession* session = sky::RealtimeSession::Existing();
  sky::NetworkView* view = session ? session->FindView(targetView) : nullptr;
  PlayerMovement* target = view ? view->GetComponent<PlayerMovement>() : nullptr;
  // An id that names the puncher's own avatar is ignored, as in Cast().
  if (!target || target == m_PlayerMovement.Get()) return;
  const sky::Vector3 apart = target->transform()->position() - transform()->position();
  // Positions are compared as this device sees them, axis by axis: exceeding the reach on one axis
  // is enough to refuse the push.
  if (std::fabs(apart.x) > kReachHere.x || std::fabs(apart.y) > kReachHere.y || std::fabs(apart.z) > kReachHere.z) {
    DropOnce(kOutOfReach, sky::NetworkView::CurrentCallInfo().Sender, "the racer it names is out of reach here");
    return;
  }
  Push(*target);
}

void PunchMultiplayerMechanic::SetAnimator(sky::Animator* ToSet) { m_Anim = ToSet; }

void PunchMultiplayerMechanic::Fields(sky::FieldVisitor& v) {
  v("LayerToInteract", LayerToInteract);
  v("BoxCastOffset", BoxCastOffset);
  v("punchCooldown", punchCooldown);
}

}  // namespace skyvane
