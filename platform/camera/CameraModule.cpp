/*
 * Registers the camera's component types after the core module's; the static flag makes every call
 * after the first return at once.
 */
#include "platform/camera/CameraModule.h"

#include "platform/camera/CameraImpulseSource.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"

namespace sky {

void RegisterCameraModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  ComponentRegistry::Register<CameraImpulseSource>();
  ComponentRegistry::Register<FollowCamera>();
}

}  // namespace sky
