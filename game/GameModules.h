// The whole game's registration: every layer's component types, data assets and scene-callable methods, and the
// engine modules below them (see platform/core/Registration.h). Apps, benchmarks and tools call it once before
// they load content.
#pragma once

namespace skyvane {

void RegisterGameModules();

}  // namespace skyvane
