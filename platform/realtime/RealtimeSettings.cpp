#include "platform/realtime/RealtimeSettings.h"

#include "platform/core/Resources.h"

namespace sky {

SKY_REGISTER_DATA_ASSET(RealtimeSettings);

std::shared_ptr<RealtimeSettings> RealtimeSettings::Load() { return Resources::Load<RealtimeSettings>(kResourceName); }

}  // namespace sky
