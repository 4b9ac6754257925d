#include "game/track/DestroyAfterDelay.h"

namespace skyvane {

void DestroyAfterDelay::Fields(sky::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("destroyDuration", destroyDuration);
  v("SendBackToPool", SendBackToPool);
}

void DestroyAfterDelay::OnEnable() {
  OldParent = transform()->parent();
  StartCoroutine(Timer());
}

sky::Routine DestroyAfterDelay::Timer() {
  co_await sky::WaitForSeconds(destroyDuration);
  if (!SendBackToPool) {
    sky::Destroy(gameObject());
    co_return;
  }
  gameObject()->SetActive(false);
  // Back under the container it was handed out from; one that has gone leaves the object at the top level.
  transform()->SetParent(OldParent.Get());
}

}  // namespace skyvane
