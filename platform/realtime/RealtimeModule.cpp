#include "platform/realtime/RealtimeModule.h"

#include "platform/core/CoreModule.h"
#include "platform/core/Registration.h"
#include "platform/realtime/NetworkView.h"

namespace sky {

void RegisterRealtimeModule() {
  static bool registered = false;
  if (std::exchange(registered, true)) return;
  RegisterCoreModule();
  ComponentRegistry::Register<NetworkView>();
}

}  // namespace sky
