/*
 * Runs a power-up limited by charges instead of a timer. Start shows the fire button and fills the
 * count; while enabled, the object listens to the Shoot action, and each shot casts a ray, spends
 * a charge and starts a coroutine that later hides the beam. The coroutine of the last shot ends
 * the effect, so the final beam is seen in full. The shot number and the charge count are the
 * state that the shots and their coroutines share.
 */
#include "game/powerups/QuantumPulse.h"

#include <string>

#include "game/core/GameController.h"
#include "game/obstacles/BaseObstacle.h"
#include "game/player/ControlsManager.h"
#include "game/player/PlayerInteractions.h"
#include "game/run/GameplayController.h"
#include "game/player/NimbrelSkyvane.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Text.h"

namespace skyvane {

void QuantumPulse::Awake() {
  BasePowerup::Awake();
  if (GameController* hub = GameController::Current()) m_ControlsManager = hub->m_ControlsManager;
}

void QuantumPulse::OnEnable() {
  ControlsManager* controls = m_ControlsManager.Get();
  if (!controls) {
    sky::Log::Warning("The quantum pulse has no controls manager: it cannot be fired");
    return;
  }
  // The handler captures a bare this, so it must be removed before the object goes away; OnDisable
  // does that.
  shootSubscription_ = controls->SkyvaneControls().Player.Shoot.performed.Add(
      [this](const sky::InputAction::CallbackContext& context) { ShootQuantumPulse(context); });
  subscribedTo_ = controls;
}

void QuantumPulse::OnDisable() {
  // Removes from the manager that was subscribed to, even if m_ControlsManager has changed since.
  // An id of zero means there is no subscription.
  if (ControlsManager* controls = subscribedTo_.Get(); controls && shootSubscription_ != 0)
    controls->SkyvaneControls().Player.Shoot.performed.Remove(shootSubscription_);
  shootSubscription_ = 0;
  subscribedTo_.Reset();
}

// Prefers the owner's own controller; when that is missing or of another kind, searches the scene.
GameplayController* QuantumPulse::Hud() const {
  if (PlayerInteractions* owner = PlayerInteractionManager.Get())
    if (auto* controller = dynamic_cast<GameplayController*>(owner->_gameplayController.Get())) return controller;
  return sky::FindObjectOfType<GameplayController>();
}

void QuantumPulse::Start() {
  InitializePowerup();
  ConsumePowerup();
  const sky::Vector3 origin = transform()->position();
  if (sky::Transform* from = start.Get()) from->set_position(origin);
  if (sky::Transform* to = end.Get()) to->set_position(origin + sky::Vector3(0.0f, 0.0f, PulseRaySize));
  GameplayController* hud = Hud();
  if (hud) {
    if (sky::GameObject* fire = hud->fireButton.Get()) fire->SetActive(true);
    // A text already handed over through SetCountText is kept.
    if (!QuantumCountText) QuantumCountText = hud->QuantumPulseText;
  }
  // Refilled here because a switched-off copy can be run again with its old count.
  QuantumCount = kCharges;
  ShowCount();
}

void QuantumPulse::ConsumePowerup() { PowerupPickupAchievement(); }

void QuantumPulse::ShowCount() {
  if (sky::Text* text = QuantumCountText.Get()) text->set_text(std::to_string(QuantumCount));
}

void QuantumPulse::ShootQuantumPulse(const sky::InputAction::CallbackContext&) {
  if (HasEnded() || QuantumCount <= 0) return;
  if (sky::GameObject* laser = laserEffect.Get()) laser->SetActive(true);
  StartCoroutine(SwitchOffLaser(++shotsFired_));

  sky::RaycastHit hit;
  // The ray follows world +z whatever way the object is turned, and starts from where it is now,
  // not from the beam markers placed in Start.
  if (sky::Physics::Raycast(transform()->position(), sky::Vector3(0.0f, 0.0f, 1.0f), hit, PulseRaySize, ToHitLayer)) {
    sky::GameObject* struck = hit.collider ? hit.collider->gameObject() : nullptr;
    BaseObstacle* obstacle = struck ? struck->GetComponent<BaseObstacle>() : nullptr;
    // Obstacles are often built from child colliders under the object that carries the behaviour.
    if (!obstacle && struck) obstacle = struck->GetComponentInParent<BaseObstacle>();
    if (obstacle) obstacle->DestroyObstacle();
  }
  // A shot that hits nothing still costs a charge.
  --QuantumCount;
  ShowCount();
}

// With RayDuration at 0.5, shots at 0.0 and 0.3 seconds wake at 0.5 and 0.8. The first finds
// shotsFired_ at 2, not its own 1, and leaves; the second hides the beam.
sky::Routine QuantumPulse::SwitchOffLaser(int32_t shot) {
  co_await sky::WaitForSeconds(RayDuration);
  // Quick fire: an earlier shot's display ends while a later beam still shows; that beam, and the effect,
  // last until its own display is over.
  if (shot != shotsFired_) co_return;
  if (sky::GameObject* laser = laserEffect.Get()) laser->SetActive(false);
  // HasEnded covers an effect that was ended from outside while its last beam was showing.
  if (QuantumCount == 0 && !HasEnded()) {
    QuantumCount = kCharges;
    // Hides the text's parent, so the whole count display goes, not just the number.
    if (sky::Text* text = QuantumCountText.Get())
      if (sky::Transform* bar = text->transform()->parent()) bar->gameObject()->SetActive(false);
    DestroyPowerup();
  }
}

void QuantumPulse::DestroyPowerup() {
  if (!BeginEnd()) return;
  if (GameplayController* hud = Hud())
    if (sky::GameObject* fire = hud->fireButton.Get()) fire->SetActive(false);
  if (PlayerInteractions* owner = PlayerInteractionManager.Get()) owner->OnPowerUpEnd(this);
  // Switched off like every other effect, so the player's next pickup of this kind runs this copy again.
  gameObject()->SetActive(false);
}

void QuantumPulse::Fields(sky::FieldVisitor& v) {
  BasePowerup::Fields(v);
  v("PulseRaySize", PulseRaySize);
  v("ToHitLayer", ToHitLayer);
  v("start", start);
  v("end", end);
  v("laserEffect", laserEffect);
  v("RayDuration", RayDuration);
  v("QuantumCountText", QuantumCountText);
  v("QuantumCount", QuantumCount);
}

}  // namespace skyvane
