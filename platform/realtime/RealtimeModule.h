// Makes networked object views known by name to scene, prefab and resource files (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterRealtimeModule();

}  // namespace sky
