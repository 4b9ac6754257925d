/*
 * Awake records a coin's local position and scale, which Restore later reapplies so the same
 * object can be used again.
 */
#include "game/track/Coin.h"

#include "platform/physics/Collider.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

void Coin::Awake() {
  restPosition_ = transform()->localPosition();
  restScale_ = transform()->localScale();
  rested_ = true;
}

void Coin::Restore() {
  // Killed first, since a running tween would overwrite the values restored below.
  sky::DOKill(transform());
  // Without a recorded pose, the coin keeps its current one.
  if (rested_) {
    transform()->set_localPosition(restPosition_);
    transform()->set_localScale(restScale_);
  }
  static std::vector<sky::Collider*> colliders;
  colliders.clear();
  gameObject()->GetComponents(colliders);
  for (sky::Collider* c : colliders) c->set_enabled(true);
  gameObject()->SetActive(true);
}

void Coin::RestoreCoinsIn(sky::GameObject* root) {
  if (!root) return;
  static std::vector<Coin*> coins;
  coins.clear();
  root->GetComponentsInChildren(coins, true);
  for (Coin* c : coins) c->Restore();
}

}  // namespace skyvane
