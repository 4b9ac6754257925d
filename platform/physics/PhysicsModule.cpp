/*
 * Registers the three collider types and the rigid body with the component registry, after the
 * core module's own registration.
 */
#include "platform/physics/PhysicsModule.h"

#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace sky {

void RegisterPhysicsModule() {
  static bool registered = false;
  // The flag is set before the work starts, so a repeated call returns without registering twice.
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  ComponentRegistry::Register<BoxCollider>();
  ComponentRegistry::Register<CapsuleCollider>();
  ComponentRegistry::Register<Rigidbody>();
  ComponentRegistry::Register<SphereCollider>();
}

}  // namespace sky
