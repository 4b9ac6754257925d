// The rule by which each long-lived service (event manager, sound controller, save data, API controller,
// leaderboard and achievements managers) stays unique: the first one registers in the game controller and
// is kept across scene loads; any later one removes its whole object at once.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

// Returns false when `self` was a duplicate and its object has been destroyed (touch nothing after that).
template <class T>
bool ApplyPersistentServiceRule(T* self, bool& isCreated, sky::Ref<T>& slot) {
  if (isCreated) {
    sky::DestroyImmediate(self->gameObject());
    return false;
  }
  slot = self;
  isCreated = true;
  sky::DontDestroyOnLoad(self->gameObject());
  return true;
}

}  // namespace skyvane
