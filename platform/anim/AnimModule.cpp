/*
 * Registers the animation components and the controller loader on the first call only, after the
 * core module they build on.
 */
#include "platform/anim/AnimModule.h"

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"

namespace sky {

void RegisterAnimModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  Animator::RegisterControllerLoader();
  ComponentRegistry::Register<Animator>();
  ComponentRegistry::Register<ParticleSystem>();
}

}  // namespace sky
