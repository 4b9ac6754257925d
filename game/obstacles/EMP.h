// An electric field in one of the lanes. Touching it shows a crackle on the player, shakes the camera and
// drains health in ticks for a while (in the race it shoves instead). It stays armed after a hit.
#pragma once

#include "game/obstacles/BaseObstacle.h"

namespace sky {
class CameraImpulseSource;
}

namespace skyvane {

class EMP : public BaseObstacle {
 public:
  // Seconds the drain lasts after a contact.
  float empDuration = 2.5f;
  // Seconds between damage ticks.
  float empRate = 1.0f;
  // Health points per tick.
  float empDamage = 1.0f;
  // The field's idle effect.
  sky::Ref<sky::GameObject> mainEffect;
  sky::Ref<sky::CameraImpulseSource> shakeSource;

  bool _empActive = false;
  // The crackle copy on the player.
  sky::Ref<sky::GameObject> _effectVFX;
  std::vector<PushDirection> _myDirection;
  sky::Ref<PlayerMovement> _playerMovement;

  // The crackle copy's size and height on the player.
  static constexpr float kEffectScale = 0.219f;
  static constexpr float kEffectHeight = 0.235f;
  static constexpr float kRacePushSeconds = 0.04f;
  // Largest sideways and vertical speed of the camera kick.
  static constexpr float kShakeSpread = 0.5f;

  EMP() { _myDirection.reserve(2); }

  void PlayHitSound() override { PlaySound(AudioType::ElectricHit); }
  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { DestroyWithCopiedDebris(); }

  void OnEnable() override;
  void Start() override { FillSidePushes(_myDirection); }
  void Fields(sky::FieldVisitor& v) override;

 private:
  void ApplyEMP(HealthScript* health);
  void ShowEffect(HealthScript* health);
  sky::Routine DurationRoutine();
  sky::Routine DamageRoutine(sky::Ref<HealthScript> health);
  sky::Routine HideEffectAfter(sky::Ref<sky::GameObject> effect);
};

}  // namespace skyvane
