/*
 * Flies the ball along a single tween that ends in Hide, which a bullet barrier or a player hit
 * can also trigger earlier. Hiding only deactivates the object, so the pool can hand it out again,
 * and OnDisable then kills whatever is left of the flight.
 */
#include "game/obstacles/CannonBullet.h"

#include "game/core/GamePreferences.h"
#include "game/player/HealthScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

void CannonBullet::Start() {
  if (!GamePreferences::IsSoundOn()) return;
  if (sky::AudioSource* source = GetComponent<sky::AudioSource>()) source->Play();
}

void CannonBullet::OnDisable() {
  // A ball stopped early must not be hidden by its old flight once the pool hands it out again.
  sky::DOKill(transform());
}

void CannonBullet::MoveToPoint(sky::Vector3 pos, float time) {
  // A ball fired again in mid-flight drops its old path, so two tweens never fight over its
  // position.
  sky::DOKill(transform());
  sky::Ref<CannonBullet> self(this);
  sky::DOMove(transform(), pos, time).SetEase(sky::Ease::InOutQuad).OnComplete([self] {
    if (CannonBullet* ball = self.Get()) ball->Hide();
  });
}

void CannonBullet::Hide() { gameObject()->SetActive(false); }

void CannonBullet::OnTriggerEnter(sky::Collider* other) {
  if (other && other->CompareTag(kBulletBarrierTag)) Hide();
}

void CannonBullet::OnPlayerInteraction(sky::GameObject* player) {
  if (!player) return;
  // DamagePlayer is not used here because it returns in any mode but Endless.
  if (HealthScript* health = player->GetComponent<HealthScript>()) health->TakeDamage(damageValue);
  if (destroyOnCollision) {
    Hide();
  } else {
    PlayEffect(player->transform());
  }
}

}  // namespace skyvane
