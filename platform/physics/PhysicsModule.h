// Makes colliders and rigid bodies known by name to scene, prefab and resource files (see
// platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterPhysicsModule();

}  // namespace sky
