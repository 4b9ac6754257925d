/*
 * Runs the core registration first, then adds the tween animation component; repeat calls return
 * at once.
 */
#include "platform/tween/TweenModule.h"

#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"
#include "platform/tween/TweenAnimation.h"

namespace sky {

void RegisterTweenModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  ComponentRegistry::Register<TweenAnimation>();
}

}  // namespace sky
