#include "platform/audio/AudioClipLoader.h"

#include <typeindex>

#include "platform/audio/AudioClip.h"
#include "platform/core/Resources.h"

namespace sky {

void AudioClipLoader::Register() {
  static const bool registered = [] {
    // OGG first: content ships music and effects compressed; WAV is for short effects made by tools and tests.
    Resources::RegisterLoader(std::type_index(typeid(AudioClip)), {".ogg", ".wav"},
                              [](const std::string& name, const std::string& path) -> std::shared_ptr<Asset> {
                                return AudioClip::LoadFile(path, name);
                              });
    return true;
  }();
  (void)registered;
}

}  // namespace sky
