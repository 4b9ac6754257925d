// Makes tween animations known by name to scene, prefab and resource files (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterTweenModule();

}  // namespace sky
