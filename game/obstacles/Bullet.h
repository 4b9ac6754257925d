// The Slicker's bullet: a physics body that speeds up along its firing direction on every physics step until
// it meets a bullet barrier or the player. It leaves its pool container while it flies and goes back under it
// shortly after it is deactivated.
#pragma once

#include "game/obstacles/BaseObstacle.h"
#include "platform/tween/Tween.h"

namespace sky {
class Rigidbody;
}

namespace skyvane {

class Bullet : public BaseObstacle {
 public:
  // Metres per second added along the firing direction on every physics step.
  float bulletSpeed = 1.0f;
  // The impact effect left on the player, a pool key.
  sky::Ref<sky::GameObject> bulletImpactTemplate;

  sky::Ref<sky::Rigidbody> bulletRigidbody;
  // The firing direction, in world space.
  sky::Vector3 localTransform;
  // The pool container it was made under.
  sky::Ref<sky::Transform> initialParent;

  // How long after deactivation the bullet returns under its container.
  static constexpr float kReturnDelaySeconds = 0.1f;

  void OnPlayerInteraction(sky::GameObject* player) override;
  void DestroyObstacle() override { gameObject()->SetActive(false); }

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnTriggerEnter(sky::Collider* other) override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  sky::Tween returnToPool_;
};

}  // namespace skyvane
