// The race's punch, on each racing avatar. The owner's punch input goes to every device as "Punch"; each
// device then plays that avatar's punch and pushes back the racer it hit. The puncher's device says whom
// (the view id of the racer its punch box met there, 0 for nobody), so both screens agree on the hit even
// though each shows the other racer a moment late; a device checks that the named racer is within a punch's
// reach of the puncher here, give or take that lag. A call without a target is cast on each device as it
// stands. A punch is taken only from the avatar's own player (the room server's stamp on the call) and no more
// often than the cooldown allows, so a peer can neither punch with someone else's avatar nor flood punches.
#pragma once

#include <cstdint>

#include "platform/core/Core.h"
#include "platform/physics/Physics.h"
#include "platform/realtime/NetworkView.h"

namespace sky {
class Animator;
}

namespace skyvane {

class ControlsManager;
class PlayerMovement;

class PunchMultiplayerMechanic : public sky::Behaviour, public sky::IRpcReceiver {
 public:
  static constexpr float kPunchPushSeconds = 4.0f;
  static constexpr float kCastDistance = 0.25f;
  static inline const sky::Vector3 kHalfExtents{0.25f, 0.25f, 0.25f};
  // How far apart, on this device, a puncher and the racer it names may be: a punch's reach and the way the
  // other device's copies lag.
  static inline const sky::Vector3 kReachHere{1.0f, 1.0f, 3.5f};

  sky::Ref<sky::NetworkView> PV;
  sky::Ref<ControlsManager> m_ControlsManager;
  sky::Ref<PlayerMovement> m_PlayerMovement;
  sky::Ref<sky::Animator> m_Anim;
  // Layers a punch can hit (a mask).
  int32_t LayerToInteract = 0;
  // Where the punch box starts, from the avatar's position; it must start clear of the avatar's own body.
  sky::Vector3 BoxCastOffset;
  sky::RaycastHit ray;
  // The fewest seconds between two punches of one avatar, on the puncher's device and on every other.
  float punchCooldown = 5.0f;
  static constexpr double kArrivalSlack = 1.0;

  // Sends "Punch" to every device when this is the owner's avatar and its cooldown has passed.
  void OnPunch();
  // Plays the punch and pushes back the racer its box meets on this device.
  void Punch();
  // Plays the punch and pushes back the racer of view `targetView` (0: the puncher hit nobody).
  void PunchAt(int32_t targetView);
  void SetAnimator(sky::Animator* ToSet);
  // Whether a punch now would meet another racer (what a bot asks before it punches).
  bool WouldHit();
  // Punches this device has played for this avatar.
  int punchesPlayed() const { return punchesPlayed_; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  bool OnRpc(std::string_view method, const sky::RpcArgs& args) override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  // The other racer the punch box meets now, or nullptr.
  PlayerMovement* Cast();
  bool Owned() const;
  // `slack` forgives calls from another device that arrive a little closer together than they were sent.
  bool CoolingDown(double slack = 0.0) const;
  void DropOnce(int reason, int32_t sender, const char* why);
  void Play();
  void Push(PlayerMovement& target);

  sky::Ref<ControlsManager> subscribedTo_;
  int subscription_ = 0;
  double lastPunchAt_ = -1e9;
  int punchesPlayed_ = 0;
  uint32_t droppedReasons_ = 0;
};

}  // namespace skyvane
