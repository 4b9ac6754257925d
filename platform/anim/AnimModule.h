// Makes animators, particle systems and animator-controller files known by name to scene, prefab and resource files
// (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterAnimModule();

}  // namespace sky
