/*
 * Loads the settings asset by its fixed resource name through Resources.
 */
#include "platform/realtime/RealtimeSettings.h"

#include "platform/core/Resources.h"

namespace sky {

std::shared_ptr<RealtimeSettings> RealtimeSettings::Load() { return Resources::Load<RealtimeSettings>(kResourceName); }

}  // namespace sky
