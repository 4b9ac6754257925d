/*
 * Registers the realtime component types and the settings asset, with the core module first; a
 * static flag makes the second and later calls return without doing anything.
 */
#include "platform/realtime/RealtimeModule.h"

#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"
#include "platform/realtime/NetworkTransformView.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeSettings.h"

namespace sky {

void RegisterRealtimeModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  ComponentRegistry::Register<NetworkView>();
  ComponentRegistry::Register<NetworkTransformView>();
  Resources::RegisterDataAsset<RealtimeSettings>();
}

}  // namespace sky
