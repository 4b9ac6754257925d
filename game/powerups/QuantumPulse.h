// The quantum pulse: three shots, fired with the "Shoot" action, each destroying the first obstacle straight
// ahead within reach. A shot shows the beam for a moment; the effect ends when the third shot's beam goes
// out, however long the player takes to fire them.
#pragma once

#include <cstdint>

#include "game/powerups/BasePowerup.h"
#include "game/run/ICountedEffect.h"
#include "platform/input/InputAction.h"

namespace sky {
class Text;
}

namespace skyvane {

class ControlsManager;
class GameplayController;

class QuantumPulse : public BasePowerup, public ICountedEffect {
 public:
  // Reach of a shot, in metres.
  float PulseRaySize = 0.0f;
  // Layer mask of what a shot can hit.
  int32_t ToHitLayer = 0;
  // The beam's ends.
  sky::Ref<sky::Transform> start;
  sky::Ref<sky::Transform> end;
  // Shown while a shot is visible.
  sky::Ref<sky::GameObject> laserEffect;
  float RayDuration = 0.5f;
  // The remaining shots on the heads-up display; the gameplay controller hands it over at pickup.
  sky::Ref<sky::Text> QuantumCountText;
  sky::Ref<ControlsManager> m_ControlsManager;
  int32_t QuantumCount = kCharges;

  void ConsumePowerup() override;
  void DestroyPowerup() override;
  void SetCountText(sky::Ref<sky::Text> text) override { QuantumCountText = text; }
  void ShootQuantumPulse(const sky::InputAction::CallbackContext& context);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

  static constexpr int32_t kCharges = 3;

 protected:
  QuantumPulse() = default;
  friend struct sky::ComponentAccess;

 private:
  // Each shot's display; only the latest shot's end hides the beam and, with no charge left, ends the effect.
  sky::Routine SwitchOffLaser(int32_t shot);
  int32_t shotsFired_ = 0;
  void ShowCount();
  GameplayController* Hud() const;

  sky::InputAction::Event::Id shootSubscription_ = 0;
  sky::Ref<ControlsManager> subscribedTo_;
};

}  // namespace skyvane
