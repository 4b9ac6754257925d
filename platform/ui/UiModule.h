// Makes canvases, graphics, layouts, controls, sprites and the calls scene files may make known by name to scene,
// prefab and resource files (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterUiModule();

}  // namespace sky
