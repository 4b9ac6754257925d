// Makes cameras, lights, renderers and the model, texture, material and font files known by name to scene, prefab and
// resource files (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterRenderModule();

}  // namespace sky
