#include "game/obstacles/Bullet.h"

#include "game/core/GamePreferences.h"
#include "game/obstacles/CannonBullet.h"
#include "game/player/HealthScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

void Bullet::Awake() { initialParent = transform()->parent(); }

void Bullet::OnEnable() {
  // A bullet handed out again before its delayed return stays where the pool put it.
  returnToPool_.Kill();
  if (sky::AudioSource* source = GetComponent<sky::AudioSource>()) source->set_enabled(GamePreferences::IsSoundOn());
  bulletRigidbody = GetComponent<sky::Rigidbody>();
  // Free of the container, so nothing that moves the container carries the bullet along.
  transform()->SetParent(nullptr, true);
  localTransform = transform()->forward();
  if (sky::Rigidbody* body = bulletRigidbody.Get()) body->set_velocity(sky::Vector3::zero());
}

void Bullet::FixedUpdate() {
  if (sky::Rigidbody* body = bulletRigidbody.Get()) body->AddForce(localTransform * bulletSpeed, sky::ForceMode::VelocityChange);
}

void Bullet::OnDisable() {
  if (gameObject()->IsDestroyPending() || !initialParent) return;
  sky::Ref<Bullet> self(this);
  returnToPool_ = sky::DOVirtual::DelayedCall(kReturnDelaySeconds, [self] {
    Bullet* b = self.Get();
    if (!b) return;
    if (sky::Transform* container = b->initialParent.Get()) b->transform()->SetParent(container, true);
  });
}

void Bullet::OnTriggerEnter(sky::Collider* other) {
  if (other && other->CompareTag(kBulletBarrierTag)) gameObject()->SetActive(false);
}

void Bullet::OnPlayerInteraction(sky::GameObject* player) {
  if (!player) return;
  sky::Transform* playerTransform = player->transform();
  // The impact sits on the avatar's first child (its model) and moves with the player.
  sky::Transform* at = playerTransform->childCount() > 0 ? playerTransform->GetChild(0) : playerTransform;
  if (sky::GameObject* impact = FetchFromPool(bulletImpactTemplate.Get(), at->position(), sky::Quaternion::identity())) {
    impact->transform()->SetParent(playerTransform, true);
    impact->transform()->set_localPosition(sky::Vector3::zero());
  }
  HealthScript* health = player->GetComponent<HealthScript>();
  if (health && CurrentMode() == GameModes::Endless) health->TakeDamage(damageValue);
  if (destroyOnCollision) DestroyObstacle();
}

void Bullet::Fields(sky::FieldVisitor& v) {
  BaseObstacle::Fields(v);
  v("bulletSpeed", bulletSpeed);
  v("bulletImpactTemplate", bulletImpactTemplate);
}

}  // namespace skyvane
