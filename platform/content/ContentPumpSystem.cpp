#include "platform/content/ContentPumpSystem.h"

#include "platform/content/ContentCatalog.h"

namespace sky {

void ContentPumpSystem::OnPump() { ContentCatalog::Shared().Pump(); }

}  // namespace sky
