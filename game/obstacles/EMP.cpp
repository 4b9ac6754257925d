/*
 * Turns a contact into a crackle on the player, a camera kick and a timed drain, or a single shove
 * in the race. The contact stores the player's movement and starts coroutines that share
 * _empActive: one clears it after empDuration, the other deals ticks while it is set.
 */
#include "game/obstacles/EMP.h"

#include "game/player/HealthScript.h"
#include "game/player/PlayerMovement.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/realtime/NetworkView.h"

namespace skyvane {

void EMP::OnEnable() {
  RandomizePosition();
  // A contact switches the idle effect off, so each activation has to switch it back on.
  if (sky::GameObject* effect = mainEffect.Get()) effect->SetActive(true);
}

void EMP::OnPlayerInteraction(sky::GameObject* player) {
  if (!player) return;
  _playerMovement = player->GetComponent<PlayerMovement>();
  HealthScript* health = player->GetComponent<HealthScript>();
  if (!health) return;
  if (sky::GameObject* effect = mainEffect.Get()) effect->SetActive(false);
  if (CurrentMode() == GameModes::Multiplayer) {
    // The other racer's copy on this device only shows the crackle; its own device shakes and shoves it.
    sky::NetworkView* view = player->GetComponent<sky::NetworkView>();
    // A player without a NetworkView is treated as local and gets the full effect.
    if (view && !view->IsMine()) {
      ShowEffect(health);
      return;
    }
  }
  ApplyEMP(health);
}

void EMP::ApplyEMP(HealthScript* health) {
  ShowEffect(health);
  if (sky::CameraImpulseSource* shake = shakeSource.Get()) {
    shake->GenerateImpulse(sky::Vector3(sky::Random::Range(-kShakeSpread, kShakeSpread),
                                        sky::Random::Range(-kShakeSpread, kShakeSpread), 0.0f));
  }
  // Must be set before DamageRoutine starts, because its loop tests the flag before the first wait
  // and would otherwise end without a tick.
  _empActive = true;
  StartCoroutine(DurationRoutine());
  StartCoroutine(DamageRoutine(health));
}

void EMP::ShowEffect(HealthScript* health) {
  const int index = DrawEffectIndex();
  if (index < 0) return;
  // A repeated contact replaces the earlier crackle, so copies do not pile up on the player.
  if (sky::GameObject* previous = _effectVFX.Get()) sky::Destroy(previous);
  sky::GameObject* effectTemplate = playerCollisionEffects[static_cast<size_t>(index)].Get();
  if (!effectTemplate) return;
  sky::GameObject* copy = sky::Instantiate(effectTemplate, health->transform());
  if (!copy) return;
  sky::Transform* t = copy->transform();
  t->set_localScale(sky::Vector3(kEffectScale, kEffectScale, kEffectScale));
  sky::Vector3 p = t->localPosition();
  p.y = kEffectHeight;
  t->set_localPosition(p);
  _effectVFX = copy;
  StartCoroutine(HideEffectAfter(copy));
}

sky::Routine EMP::DurationRoutine() {
  co_await sky::WaitForSeconds(empDuration);
  _empActive = false;
}

// In the race this is one shove, skipped for an invincible player, and no health is taken.
// Otherwise, with the default 2.5 s duration and 1 s rate, ticks land at about 1, 2 and 3 s: the
// test at 2 s still passes, so the drain takes three ticks of empDamage.
sky::Routine EMP::DamageRoutine(sky::Ref<HealthScript> health) {
  if (CurrentMode() == GameModes::Multiplayer) {
    HealthScript* h = health.Get();
    PlayerMovement* movement = _playerMovement.Get();
    if (h && !h->isInvincible && movement && !_myDirection.empty()) {
      movement->AddForce(kRacePushSeconds,
                         _myDirection[static_cast<size_t>(sky::Random::Range(0, static_cast<int>(_myDirection.size())))]);
    }
    co_await sky::NextFrame();
    co_return;
  }
  // The flag is tested before each wait, so one tick still lands after the drain has ended.
  while (_empActive) {
    co_await sky::WaitForSeconds(empRate);
    if (HealthScript* h = health.Get()) h->TakeDamage(empDamage);
  }
}

// Holds a reference to its own copy, so a timer left from an earlier contact does not hide the
// newer crackle.
sky::Routine EMP::HideEffectAfter(sky::Ref<sky::GameObject> effect) {
  co_await sky::WaitForSeconds(empDuration);
  if (sky::GameObject* e = effect.Get()) e->SetActive(false);
}

void EMP::Fields(sky::FieldVisitor& v) {
  BaseObstacle::Fields(v);
  v("empDuration", empDuration);
  v("empRate", empRate);
  v("empDamage", empDamage);
  v("mainEffect", mainEffect);
  v("shakeSource", shakeSource);
}

}  // namespace skyvane
