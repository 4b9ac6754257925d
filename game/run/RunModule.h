// Makes this subsystem's component types, data assets and scene-callable methods known by name to scene, prefab and
// resource files (see platform/core/Registration.h).
#pragma once

namespace skyvane {

void RegisterRunModule();

}  // namespace skyvane
