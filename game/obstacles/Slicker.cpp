#include "game/obstacles/Slicker.h"

#include "platform/tween/Tweening.h"

namespace skyvane {

void Slicker::OnEnable() {
  // Each activation starts from a point drawn at random. The first leg of the roaming takes the body there,
  // and one set of loops runs per activation (a second set would fight the first over the same body).
  if (!movePositions.empty()) _currPosIndex = sky::Random::Range(0, static_cast<int>(movePositions.size()));
  InitializeObstacle();
}

void Slicker::OnDisable() {
  if (sky::Transform* body = mainObject.Get()) sky::DOKill(body);
  if (sky::GameObject* charge = bulletChargeObject.Get()) charge->SetActive(false);
}

void Slicker::InitializeObstacle() {
  if (sky::Transform* body = mainObject.Get()) sky::DOKill(body);
  StartCoroutine("FireLoop", FireLoop());
  StartCoroutine("Roam", Roam(mainObject));
}

sky::Routine Slicker::FireLoop() {
  for (;;) {
    co_await sky::WaitForSeconds(sky::Random::Range(kMinFirePause, kMaxFirePause));
    if (sky::GameObject* charge = bulletChargeObject.Get()) charge->SetActive(true);
    co_await sky::WaitForSeconds(kChargeSeconds);
    if (sky::GameObject* charge = bulletChargeObject.Get()) charge->SetActive(false);
    SpawnBullet();
  }
}

void Slicker::SpawnBullet() {
  sky::Transform* muzzle = bulletSpawnLocation.Get();
  if (!muzzle) muzzle = transform();
  // The pool turns the bullet like the muzzle; the bullet flies along its own forward direction.
  FetchFromPool(bulletTemplate.Get(), muzzle->position(), muzzle->rotation());
}

void Slicker::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

void Slicker::Fields(sky::FieldVisitor& v) {
  RoamingObstacle::Fields(v);
  v("bulletTemplate", bulletTemplate);
  v("bulletChargeObject", bulletChargeObject);
  v("bulletSpawnLocation", bulletSpawnLocation);
  v("mainObject", mainObject);
}

}  // namespace skyvane
