// Makes audio sources and clip files known by name to scene, prefab and resource files (see
// platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterAudioModule();

}  // namespace sky
