// Makes networked object views, transform views and the realtime settings known by name to scene, prefab and resource files (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterRealtimeModule();

}  // namespace sky
