/*
 * Runs a turret that picks a firing side from its lane, then repeats a cycle of turning, waiting
 * for the turn to end, firing and pausing. Each shot takes a ball from the pool and hands it to
 * CannonBullet, which flies and hides itself. Touching the turret's body is handled separately, as
 * plain contact damage.
 */
#include "game/obstacles/Jackhammer.h"

#include <fmt/format.h>

#include "game/obstacles/CannonBullet.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

// Side lanes aim back across the track: x = -0.85 gives Right, 0.85 gives Left, and the middle
// lane at 0 gives Forward.
Jackhammer::ShootDirection Jackhammer::DirectionForLane(float x) {
  if (x < 0.0f) return ShootDirection::Right;
  if (x > 0.0f) return ShootDirection::Left;
  return ShootDirection::Forward;
}

void Jackhammer::OnEnable() {
  RandomizePosition();
  // Has to follow RandomizePosition, since the direction depends on the lane just drawn. In the
  // race the x is the one the obstacle was placed at.
  _shootDirection = DirectionForLane(transform()->position().x);
  StartCoroutine("ShootLoop", ShootLoop());
}

void Jackhammer::OnDisable() {
  if (sky::GameObject* rotator = mainRotator.Get()) sky::DOKill(rotator->transform());
}

sky::Routine Jackhammer::ShootLoop() {
  for (;;) {
    // Integer draws exclude the upper bound, so the roll is 0 to 29 degrees and a Right yaw 60 to
    // 69.
    const int roll = sky::Random::Range(0, 30);
    int yaw = 0;
    switch (_shootDirection) {
      case ShootDirection::Right: yaw = sky::Random::Range(60, 70); break;
      case ShootDirection::Forward: yaw = sky::Random::Range(75, 100); break;
      case ShootDirection::Left: yaw = sky::Random::Range(90, 100); break;
      default:
        sky::Log::Error(fmt::format("Turret \"{}\" has an unknown shoot direction {}; it stops firing",
                                    gameObject()->name(), static_cast<int32_t>(_shootDirection)));
        co_return;
    }
    if (sky::GameObject* rotator = mainRotator.Get()) {
      sky::DOLocalRotate(rotator->transform(),
                         sky::Vector3(0.0f, static_cast<float>(yaw), static_cast<float>(roll)), rotationDuration);
    }
    // Waits exactly as long as the turn takes, so the muzzle position is read after the rotator
    // has settled.
    co_await sky::WaitForSeconds(rotationDuration);
    Shoot();
    co_await sky::WaitForSeconds(kAfterShotSeconds);
  }
}

void Jackhammer::Shoot() {
  sky::Transform* muzzle = bulletSpawnTransform.Get();
  if (!muzzle) muzzle = transform();
  sky::GameObject* ball = FetchFromPool(bulletTemplate.Get(), muzzle->position(), sky::Quaternion::identity());
  if (!ball) return;
  CannonBullet* flight = ball->GetComponent<CannonBullet>();
  if (!flight) {
    sky::Log::Warning(fmt::format("Turret \"{}\" fired \"{}\", which has no CannonBullet; it does not fly",
                                  gameObject()->name(), ball->name()));
    return;
  }
  // Without an end point the ball is sent to its own starting position, so it hangs at the muzzle
  // for bulletDuration seconds and then hides.
  sky::Vector3 end = bulletEndPoint ? bulletEndPoint->position() : muzzle->position();
  flight->MoveToPoint(end, bulletDuration);
}

void Jackhammer::OnPlayerInteraction(sky::GameObject* player) {
  DamagePlayer(player);
  FinishHit(player);
}

void Jackhammer::Fields(sky::FieldVisitor& v) {
  BaseObstacle::Fields(v);
  v("bulletTemplate", bulletTemplate);
  v("bulletSpawnTransform", bulletSpawnTransform);
  v("bulletEndPoint", bulletEndPoint);
  v("mainRotator", mainRotator);
  v("rotationDuration", rotationDuration);
  v("bulletDuration", bulletDuration);
}

}  // namespace skyvane
