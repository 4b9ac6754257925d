// Makes the follow camera and its impulse sources known by name to scene, prefab and resource files (see
// platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterCameraModule();

}  // namespace sky
